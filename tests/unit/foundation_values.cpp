// How stored values are read back (never failing on a hand-edited type) and how records, lists
// and booleans appear in log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/record_form.h"
#include "core/stored_values.h"

namespace {

using nlohmann::ordered_json;

// Uses ordered_json, which keeps object keys in the order they were written, so the object rows
// below can expect 'zz' to stay first.
ordered_json parse(const char* text) { return ordered_json::parse(text); }

TEST(StoredValues, TruthOfEveryKindOfValue) {
    // Numbers are false only at zero (including -0.0), and strings, arrays and objects only when
    // empty. So the strings "0" and "false", and a list holding only false, all count as true.
    const std::vector<std::pair<const char*, bool>> rows = {
        {"false", false}, {"0", false},     {"0.0", false},       {"-0.0", false},     {"\"\"", false},
        {"null", false},  {"[]", false},    {"{}", false},        {"true", true},      {"1", true},
        {"-1", true},     {"0.5", true},    {"\"0\"", true},      {"\"false\"", true}, {"\" \"", true},
        {"[0]", true},    {"[false]", true}, {"{\"a\": false}", true}, {"18446744073709551615", true},
    };
    // SCOPED_TRACE names the source text of the row that fails, since every row shares one EXPECT
    // line.
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(truthy(parse(text)), expected);
    }
}

TEST(StoredValues, LevelOfEveryKindOfValue) {
    // Integers and booleans pass through unclamped (5 stays 5, -1 stays -1), and a float counts
    // only when whole (2.0 gives 2). Anything else, including 2.5, the string "2" and null, falls
    // back to 2.
    const std::vector<std::pair<const char*, int>> rows = {
        {"0", 0},    {"1", 1},     {"2", 2},      {"5", 5},      {"-1", -1},  {"true", 1},
        {"false", 0}, {"2.0", 2},  {"0.0", 0},    {"1.0", 1},    {"2.5", 2},  {"0.5", 2},
        {"\"2\"", 2}, {"\"0\"", 2}, {"null", 2},  {"[]", 2},     {"[0]", 2},  {"{}", 2},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        // The -99 start value shows up in the failure if the assignment never happens, and
        // ASSERT_NO_THROW stops the row at the first throw.
        int got = -99;
        ASSERT_NO_THROW(got = level_value(parse(text)));
        EXPECT_EQ(got, expected);
    }
}

TEST(StoredValues, ThemeOfEveryKindOfValue) {
    // Only a string is taken, as it is and with its case kept ("Light"). Every other kind, even a
    // list or object holding a theme, gives "".
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"\"dark\"", "dark"}, {"\"light\"", "light"}, {"\"Light\"", "Light"}, {"\"\"", ""},
        {"5", ""},            {"true", ""},           {"null", ""},           {"[\"light\"]", ""},
        {"{\"theme\": \"light\"}", ""},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        std::string got = "unset";
        ASSERT_NO_THROW(got = theme_value(parse(text)));
        EXPECT_EQ(got, expected);
    }
}

TEST(RecordForm, ValuesAsLogLinesShowThem) {
    struct Row {
        ordered_json value;
        std::string expected;
    };
    // Expected forms follow Python's repr. Floats keep ".0" and switch to exponent form (1e+16,
    // 1e-05), and strings take single quotes unless they hold ' but no ", in which case they take
    // double quotes. With both kinds of quote, ' is escaped instead, backslashes double, control
    // bytes become \n, \r, \t or \xNN, and UTF-8 passes through unchanged.
    const std::vector<Row> rows = {
        {true, "True"},
        {false, "False"},
        {nullptr, "None"},
        {2, "2"},
        {-3, "-3"},
        {18446744073709551615u, "18446744073709551615"},
        {1.0, "1.0"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {100.0, "100.0"},
        {1e16, "1e+16"},
        {1e-05, "1e-05"},
        {"dark", "'dark'"},
        {"", "''"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"x\"", "'it\\'s \"x\"'"},
        {"a\\b", "'a\\\\b'"},
        {"line\nnext\r\tend", "'line\\nnext\\r\\tend'"},
        {std::string("\x01\x1b\x7f", 3), "'\\x01\\x1b\\x7f'"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", "'caf\xC3\xA9 \xF0\x9F\x98\x80'"},
        {ordered_json::object(), "{}"},
        {ordered_json::array(), "[]"},
        {parse(R"({"zz": 1, "advanced_mode": true, "theme": "dark"})"), "{'zz': 1, 'advanced_mode': True, 'theme': 'dark'}"},
        {parse(R"({"a": {"b": [1, "x", null, 1.0]}, "c": [], "d": {}})"),
         "{'a': {'b': [1, 'x', None, 1.0]}, 'c': [], 'd': {}}"},
        {parse(R"({"it's": "a'b"})"), "{\"it's\": \"a'b\"}"},
        {parse(R"([[1, 2], {"k": false}])"), "[[1, 2], {'k': False}]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(py_repr(row.value), row.expected);
    }
}

// A value nested far deeper than any call stack allows (100 000 levels) is written out whole.
TEST(RecordForm, DeeplyNestedValueIsWrittenWhole) {
    // An empty array is shown as [], so the expected text equals the input. EXPECT_TRUE with ==
    // keeps a failure from printing both 200 000-character strings.
    constexpr std::size_t levels = 100000;
    const std::string arrays = std::string(levels, '[') + std::string(levels, ']');
    EXPECT_TRUE(py_repr(parse(arrays.c_str())) == arrays);

    // Each loop step adds one object and one array level, giving 200 000 levels, with true at the
    // bottom shown as True.
    std::string objects, shown;
    for (std::size_t i = 0; i < levels; ++i) {
        objects += "{\"k\": [";
        shown += "{'k': [";
    }
    objects += "true";
    shown += "True";
    for (std::size_t i = 0; i < levels; ++i) {
        objects += "]}";
        shown += "]}";
    }
    EXPECT_TRUE(py_repr(parse(objects.c_str())) == shown);
}

TEST(RecordForm, ListsAndBooleans) {
    // List items are quoted by the same single-or-double rule as strings, so "it's" gets double
    // quotes.
    EXPECT_EQ(py_list({}), "[]");
    EXPECT_EQ(py_list({"Safari"}), "['Safari']");
    EXPECT_EQ(py_list({"Google Chrome", "Finder", "it's"}), "['Google Chrome', 'Finder', \"it's\"]");
    EXPECT_EQ(py_bool(true), "True");
    EXPECT_EQ(py_bool(false), "False");
}

}  // namespace
