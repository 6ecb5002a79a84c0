#pragma once
// JSON to one struct-codec message under a JSON schema, streamed: the schema reader takes the
// events until the "p_schema" object closes, then the generator writes each data value as the
// field the schema prescribes. No tree of the data is built; only the values of the array being
// read and the bytes of open nested records are held.
//
//   {"p_schema": {"a": {"p_id": 1, "p_type": "int"}, "b": {"p_id": 2, "p_type": "string"}},
//    "a": -1, "b": "x"}                          →   03 | 08 01 | 12 01 78 | 04
#include <Platform/JSON/JsonSchema.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/StructEncoder.h>

namespace pz {

class JsonToProtoBuff {
public:
    enum TConvertRes { crError = -1, crDefault = 0, crConverted = 1 };

    // Writes a replacement for the value whose callback is running, as if the JSON had held it.
    class IValueConverter {
    public:
        virtual bool Convert(long value) = 0;
        virtual bool Convert(double value) = 0;
        virtual bool Convert(const char* text) = 0;
        // The stream's whole content as the field's bytes (value and blob fields only).
        virtual bool Convert(Stream& bytes) = 0;
        // \p_schema\<structure>...\<field>
        virtual StringA GetFullSchemaName() = 0;

    protected:
        ~IValueConverter() = default;
    };

    // (field name, string value or null, integer or boolean value or null, double value or null,
    // converter), called for the values of fields typed with ">".
    using TConvertCallback = function<TConvertRes, const char*, const char*, const long*, const double*, IValueConverter*>;

    // The error record of one call: the first refusal's location (0: none) and the callback.
    struct TParentData {
        int32 m_nErrorLocation = 0;
        TConvertCallback m_Convert;
        bool Fail(int32 location)
        {
            if (!m_nErrorLocation)
                m_nErrorLocation = location;
            return false;
        }
    };

    // One document: "p_schema" first, the data keys after it in the same object. On failure error
    // holds the parser's text and, when a rule refused the input, "\n#Error location: YajlParser:N";
    // out keeps what was written before the failure, without the message's end key.
    static bool Encode(Stream& json, Stream& out, StringA& error, TConvertCallback convert = TConvertCallback());
    // The schema and the data in separate documents.
    static bool Encode(Stream& schema, Stream& json, Stream& out, StringA& error,
                       TConvertCallback convert = TConvertCallback());
};

// Writes the data events under a finished schema.
class ProtobuffGenerator : public YajlParser::IYajlListener, public JsonToProtoBuff::IValueConverter {
public:
    using TElem = JsonSchema::TElem;

    ProtobuffGenerator(JsonSchema& schema, Stream& out, JsonToProtoBuff::TParentData& record, bool separateSchema);
    // Ends the message when it was begun and nothing failed; else only gives the stream's
    // reservation back, so a partial message never reads as complete.
    ~ProtobuffGenerator() override;
    ProtobuffGenerator(const ProtobuffGenerator&) = delete;
    ProtobuffGenerator& operator=(const ProtobuffGenerator&) = delete;

    // The switch from the schema: begins the message on the top-level encoder.
    bool BeginMessage();
    // Ends the message (the end key) when it was begun; false when that cannot be written. Only
    // after a successful parse: a failed one leaves the message open.
    bool Finish();
    bool IsSeparateSchema() const { return m_bSeparateSchema; }

    bool NullVal() override;
    bool BoolVal(bool value) override;
    bool IntVal(long value) override;
    bool DoubleVal(double value) override;
    bool StringVal(const char* text, unsigned long length) override;
    bool StartMap() override;
    bool MapKey(const char* text, unsigned long length) override;
    bool EndMap() override;
    bool StartArray() override;
    bool EndArray() override;

    bool Convert(long value) override;
    bool Convert(double value) override;
    bool Convert(const char* text) override;
    bool Convert(Stream& bytes) override;
    StringA GetFullSchemaName() override;

private:
    template <class T> using TBlockVector = vector<T, allocator<_ptr_provider_curr_block>>;

    bool Fail(int32 location) { return m_Record.Fail(location); }
    // The callback, when the field asks for it; crDefault when it does not run.
    JsonToProtoBuff::TConvertRes Callback(const char* text, const long* integer, const double* real);
    bool WriteInt(long value);
    bool WriteDouble(double value);
    bool WriteText(const StringA& text);
    template <class V> bool Write(const V& value);
    template <class T> bool Put(TBlockVector<T>& values, const T& value);
    bool PutUntyped(long value);
    bool PutUntyped(double value);
    bool PutUntyped(const StringA& text);
    bool WriteArrays();
    void ClearArrays();

    JsonSchema& m_Schema;
    const TElem* m_pStruct;
    const TElem* m_pField;
    TElem m_Ignored;
    TElem m_Lookup; // the key being looked up, its name reused
    StructEncoder m_TopEncoder;
    vector<StructEncoder*> m_Pool;
    uint32 m_nPoolUsed = 0;
    deque<StructEncoder*> m_Encoders;
    StructEncoder* m_pEncoder;
    TBlockVector<long> m_Ints;
    TBlockVector<unsigned long> m_UInts;
    TBlockVector<float> m_Floats;
    TBlockVector<double> m_Doubles;
    TBlockVector<StringA> m_Texts;
    bool m_bInArray = false; // inside the JSON array of an array field
    StringA m_Text;   // the string value being written
    StringA m_Number; // a number written as text
    JsonToProtoBuff::TParentData& m_Record;
    bool m_bSeparateSchema;
    // Start-group keys written on the top-level encoder and not yet ended.
    int32 m_nOpenGroups = 0;
    bool m_bWriteFailed = false;
};

// Hands the events to the schema reader until its "p_schema" object closes, then, once the schema
// is valid, to the generator.
class JsonListener : public YajlParser::IYajlListener {
public:
    JsonListener(JsonSchema& schema, ProtobuffGenerator& generator, int32& errorLocation);

    bool NullVal() override { return m_pDelegate->NullVal(); }
    bool BoolVal(bool value) override { return m_pDelegate->BoolVal(value); }
    bool IntVal(long value) override { return m_pDelegate->IntVal(value); }
    bool DoubleVal(double value) override { return m_pDelegate->DoubleVal(value); }
    bool StringVal(const char* text, unsigned long length) override { return m_pDelegate->StringVal(text, length); }
    bool StartMap() override { return m_pDelegate->StartMap(); }
    bool MapKey(const char* text, unsigned long length) override { return m_pDelegate->MapKey(text, length); }
    bool EndMap() override;
    bool StartArray() override { return m_pDelegate->StartArray(); }
    bool EndArray() override { return m_pDelegate->EndArray(); }
    // Whether the schema is complete and the generator takes the events.
    bool IsSwitched() const { return m_pDelegate != m_pSchema; }

private:
    JsonSchema* m_pSchema;
    ProtobuffGenerator* m_pGenerator;
    YajlParser::IYajlListener* m_pDelegate;
    int32* m_pErrorLocation;
};

} // namespace pz
