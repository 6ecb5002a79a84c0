#pragma once
// The peer side of codec benchmarks: message types declared in code for libprotobuf's dynamic
// messages, in the package "bench", fields named f<number>.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>

#include <string>

namespace qorbench {

using ProtoField = google::protobuf::FieldDescriptorProto;

// message names a message type of the package for a field of TYPE_MESSAGE.
inline void AddProtoField(google::protobuf::DescriptorProto* m, int number, ProtoField::Type type, bool repeated = false,
                          const char* message = nullptr)
{
    ProtoField* f = m->add_field();
    f->set_name("f" + std::to_string(number));
    f->set_number(number);
    f->set_type(type);
    f->set_label(repeated ? ProtoField::LABEL_REPEATED : ProtoField::LABEL_OPTIONAL);
    if (message)
        f->set_type_name(std::string(".bench.") + message);
}

// The pool and factory a benchmark's peer messages live in, and the prototype of its top message
// (null when the file does not build).
struct DynamicProtoSchema {
    google::protobuf::DescriptorPool pool;
    google::protobuf::DynamicMessageFactory factory;
    const google::protobuf::Message* prototype = nullptr;

    using P = ProtoField;
    static void Add(google::protobuf::DescriptorProto* m, int n, P::Type t, bool r = false, const char* type = nullptr)
    {
        AddProtoField(m, n, t, r, type);
    }

    DynamicProtoSchema() : factory(&pool) {}
    DynamicProtoSchema(const DynamicProtoSchema&) = delete;
    DynamicProtoSchema& operator=(const DynamicProtoSchema&) = delete;

    void Build(const google::protobuf::FileDescriptorProto& file, const char* top)
    {
        if (const google::protobuf::FileDescriptor* built = pool.BuildFile(file))
            prototype = factory.GetPrototype(built->FindMessageTypeByName(top));
    }
};

} // namespace qorbench
