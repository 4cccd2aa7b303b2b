/*
 * Checks how raw command-line bytes become the argument list handed to the app. Decoding works on
 * one argument and is tried with a table of byte strings; building the list takes argc and argv,
 * leaves out the program path and keeps the order of the rest.
 */
#include "runner/arguments.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString expected;
};

class DecodeArgument : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeArgument, KeepsValidTextAndEmptiesInvalid)
{
    EXPECT_EQ(runner::decodeArgument(GetParam().bytes), GetParam().expected);
}

// Bad UTF-8 empties the whole argument: "ab" followed by 0xff gives an empty string, not "ab". The
// name of each case becomes the suffix of its test.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeArgument,
    ::testing::Values(DecodeCase{"ascii", "multi_window", QStringLiteral("multi_window")},
                      DecodeCase{"json", "{}", QStringLiteral("{}")},
                      DecodeCase{"empty", "", QString()},
                      DecodeCase{"nonAscii", "gr\xc3\xbc\xc3\x9f \xe4\xbd\xa0\xe5\xa5\xbd",
                                 QString::fromUtf8("gr\xc3\xbc\xc3\x9f \xe4\xbd\xa0\xe5\xa5\xbd")},
                      DecodeCase{"invalidByte", "ab\xff", QString()},
                      DecodeCase{"encodedSurrogate", "\xed\xa0\x80", QString()},
                      DecodeCase{"truncatedSequence", "x\xe4\xbd", QString()}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CommandLineArguments, DropsTheProgramAndKeepsOrder)
{
    char program[] = "/opt/murvel/Murvel";
    char first[] = "multi_window";
    char second[] = "3";
    char third[] = "{}";
    char* argv[] = {program, first, second, third, nullptr};
    EXPECT_EQ(runner::commandLineArguments(4, argv),
              (QStringList{QStringLiteral("multi_window"), QStringLiteral("3"), QStringLiteral("{}")}));
    EXPECT_TRUE(runner::commandLineArguments(1, argv).isEmpty());
}

} // namespace
