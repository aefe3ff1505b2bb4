#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace talvoren::testsupport
{

/** The running service behind a LocalService. On Linux it is a child of the test process; the
    Windows test programs run under wine, where the service (a Linux program) is started for them
    by the test bridge (TestBridgeMain.cpp) and ended by it once the test process lets go. */
class LocalServiceProcess
{
public:
    virtual ~LocalServiceProcess() = default;

    /** Starts the service on a free loopback port with these extra options and waits until it
        names its port; null, with `error` saying why, when it did not. */
    static std::unique_ptr<LocalServiceProcess> start (const juce::StringArray& extraArguments,
                                                       int& port, juce::String& error);

    /** The service's process id (the bridge's view of it on Windows). */
    virtual int processId() const = 0;
};

} // namespace talvoren::testsupport
