/*
 * Checks the small value types and helpers behind the QML types: the mapping of engine codes to
 * Result, the keys of that enumeration, the conversion of URLs to paths, and a Version as QML sees
 * it. kRows serves both enumeration tests. One reads it by engine code and the other by position,
 * so its rows must stay in the declaration order of the enumeration.
 */
#include <result.h>

#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {
namespace result_test {

// The enumeration table: each key's value and the engine codes that map to it.
struct Row {
    const char* key;
    int value;
    std::vector<int> codes;
};
// After Ok the values rise by one per row, from -1000 to -963. General collects several codes, for
// example -8 and -41, so an engine code cannot be recovered from its result.
const std::vector<Row> kRows = {
    {"Ok", 0, {0}},
    {"General", -1000, {-1, -2, -8, -41, -42, -43, -44, -45}},
    {"Cancel", -999, {-3}},
    {"NotSupported", -998, {-4}},
    {"Exist", -997, {-5}},
    {"Io", -996, {-6}},
    {"AccessDenied", -995, {-7}},
    {"NoDiskSpace", -994, {-9}},
    {"InUse", -993, {-10}},
    {"NotFound", -992, {-11}},
    {"OutOfRange", -991, {-12}},
    {"Invalidated", -990, {-13}},
    {"NoMemory", -989, {-14}},
    {"InvalidInput", -988, {-15}},
    {"ReducedResult", -987, {-16}},
    {"Required", -986, {-17}},
    {"NoRoute", -985, {-18}},
    {"WaypointAccess", -984, {-19}},
    {"RouteTooLong", -983, {-20}},
    {"InternalAbort", -982, {-21}},
    {"Connection", -981, {-22}},
    {"NetworkFailed", -980, {-23}},
    {"NoConnection", -979, {-24}},
    {"ConnectionRequired", -978, {-25}},
    {"SendFailed", -977, {-26}},
    {"RecvFailed", -976, {-27}},
    {"CouldNotStart", -975, {-28}},
    {"NetworkTimeout", -974, {-29}},
    {"NetworkCouldntResolveHost", -973, {-30}},
    {"NetworkCouldntResolveProxy", -972, {-31}},
    {"NetworkCouldntResume", -971, {-32}},
    {"NotLoggedIn", -970, {-33}},
    {"Suspended", -969, {-34}},
    {"UpToDate", -968, {-35}},
    {"ResourceMissing", -967, {-36}},
    {"OperationTimeout", -966, {-37}},
    {"Busy", -965, {-38}},
    {"Expired", -964, {-39}},
    {"EngineNotInitialized", -963, {-40}},
};

TEST(Result, EveryEngineCodeMapsAsTheEnumerationTableSays)
{
    // Turns the table round, from code to value: the row for Busy gives expected[-38] = -965.
    std::map<int, int> expected;
    for (const Row& row : kRows)
        for (int code : row.codes)
            expected[code] = row.value;
    for (int code = 1; code <= 5; ++code)
        expected[code] = code; // success counts pass unchanged
    expected[-1000] = -1000;
    for (int code = -45; code <= 5; ++code) {
        // Catches a code that no row lists. Without it, expected[code] would insert a 0 and the
        // test would compare with Ok.
        ASSERT_EQ(expected.count(code), 1u) << code;
        EXPECT_EQ(static_cast<int>(Qorvane::toResult(code)), expected[code]) << "engine code " << code;
    }
    // This is General's own value, outside the range of the loop, and it comes back unchanged.
    EXPECT_EQ(static_cast<int>(Qorvane::toResult(-1000)), -1000);
}

TEST(Result, TheNamespaceEnumerationHoldsTheKeysInTheirOrder)
{
    const QMetaEnum e = QMetaEnum::fromType<Qorvane::Result>();
    EXPECT_STREQ(e.scope(), "Qorvane");
    EXPECT_TRUE(e.isScoped());
    // Stops the test on a different count, as the loop indexes kRows without a bounds check.
    ASSERT_EQ(e.keyCount(), static_cast<int>(kRows.size()));
    for (int i = 0; i < e.keyCount(); ++i) {
        EXPECT_STREQ(e.key(i), kRows[i].key);
        EXPECT_EQ(e.value(i), kRows[i].value) << kRows[i].key;
    }
}

TEST(ToLocalFile, FileResourceAndOtherUrls)
{
    // Percent escapes are decoded in each case. A resource URL gives a path starting with ":/"
    // whether it has one slash or three, and a web URL keeps just its path, without host, query
    // and fragment.
    const struct {
        const char* url;
        const char* path;
    } cases[] = {
        {"file:///tmp/my%20maps/a.gpx", "/tmp/my maps/a.gpx"},
        {"qrc:/data/some%20file.txt", ":/data/some file.txt"},
        {"qrc:///icons/x.png", ":/icons/x.png"},
        {"https://example.com/dir/a%20b.gpx?q=1#frag", "/dir/a b.gpx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Qorvane::toLocalFile(QUrl(QString::fromUtf8(c.url))).toStdString(), c.path) << c.url;
}

// QML reads both fields of a Version and cannot write either.
TEST(Version, QmlReadsMajorAndMinorAndWritesNeither)
{
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("v"), QVariant::fromValue(Qorvane::Version(2, 7)));
    QQmlComponent component(&engine);
    // The try block lets the binding go on if a write throws. Had the writes worked, the text
    // would be "5.9".
    component.setData("import QtQml 2.0\n"
                      "QtObject {\n"
                      "  property int major: v.major\n"
                      "  property int minor: v.minor\n"
                      "  property string written: { var w = v; try { w.major = 5; w.minor = 9 } catch (e) {}"
                      " return w.major + '.' + w.minor }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("major").toInt(), 2);
    EXPECT_EQ(object->property("minor").toInt(), 7);
    EXPECT_EQ(object->property("written").toString().toStdString(), "2.7");
    const QMetaObject& meta = Qorvane::Version::staticMetaObject;
    for (const char* name : {"major", "minor"}) {
        // A missing name gives index -1 and an invalid property, which is not constant, so the
        // check fails for it too.
        const QMetaProperty p = meta.property(meta.indexOfProperty(name));
        EXPECT_TRUE(p.isConstant()) << name;
        EXPECT_FALSE(p.isWritable()) << name;
    }
}

} // namespace result_test
} // namespace
