#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace talvoren::testsupport
{

/** JUCE's assertions in a debug build, which print to the error stream and carry on: what that
    stream receives while this lives. */
class AssertionLog
{
public:
    AssertionLog() : previous (std::cerr.rdbuf (captured.rdbuf())) {}
    ~AssertionLog() { std::cerr.rdbuf (previous); }

    AssertionLog (const AssertionLog&) = delete;
    AssertionLog& operator= (const AssertionLog&) = delete;

    std::string text() const { return captured.str(); }

private:
    std::stringstream captured;
    std::streambuf* previous;
};

} // namespace talvoren::testsupport
