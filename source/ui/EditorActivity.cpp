// Activity reports (only while signed in) and the hourly check for a newer release.

#include "TessunAudioProcessorEditor.h"

#include "jobs/BackgroundJob.h"

namespace talvoren
{
namespace
{
constexpr const char* pluginVersion = "0.1.1";
constexpr double heartbeatIntervalMs = 300000.0;
constexpr double updateCheckIntervalMs = 3600000.0;

// The service knows the Windows releases by name; everything else is one bucket.
juce::String operatingSystemName()
{
    static const std::pair<juce::SystemStats::OperatingSystemType, const char*> names[] = {
        { juce::SystemStats::Windows11, "Windows 11" },   { juce::SystemStats::Windows10, "Windows 10" },
        { juce::SystemStats::Windows8_1, "Windows 8.1" }, { juce::SystemStats::Windows8_0, "Windows 8.0" },
        { juce::SystemStats::Windows7, "Windows 7" },     { juce::SystemStats::WinVista, "Windows Vista" },
        { juce::SystemStats::WinXP, "Windows XP" },       { juce::SystemStats::Win2000, "Windows 2000" },
    };

    const auto type = juce::SystemStats::getOperatingSystemType();

    for (const auto& [os, name] : names)
        if (os == type)
            return name;

    return "Unknown OS";
}

juce::String pluginFormatName (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_VST:
        case juce::AudioProcessor::wrapperType_VST3:
        case juce::AudioProcessor::wrapperType_AudioUnit:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
        case juce::AudioProcessor::wrapperType_AAX:
        case juce::AudioProcessor::wrapperType_Standalone:
        case juce::AudioProcessor::wrapperType_Unity:
        case juce::AudioProcessor::wrapperType_LV2:
            return juce::AudioProcessor::getWrapperTypeDescription (type);
        default:
            return {};
    }
}
} // namespace

void TessunAudioProcessorEditor::reportActivity (const juce::String& event)
{
    nextHeartbeatMs = juce::Time::getMillisecondCounterHiRes() + heartbeatIntervalMs;

    if (! catalogueClient.isSignedIn())
        return;

    // The properties go out in the order they are set.
    auto* report = new juce::DynamicObject();
    report->setProperty ("session_id", sessionId);
    report->setProperty ("sequence", ++activitySequence);
    report->setProperty ("event", event);
    report->setProperty ("plugin_version", pluginVersion);
    report->setProperty ("plugin_format", pluginFormatName (processor.wrapperType));
    report->setProperty ("os_version", operatingSystemName());
    report->setProperty ("architecture", "x86_64");
    report->setProperty ("host", juce::String (juce::PluginHostType().getHostDescription()));

    // One queue per window: "closed" never overtakes "open" on its way to the service.
    activityReports.add ([client = catalogueClient, body = juce::var (report)]
    {
        client.postActivity (body);
    });
}

void TessunAudioProcessorEditor::checkForUpdate()
{
    nextUpdateCheckMs = juce::Time::getMillisecondCounterHiRes() + updateCheckIntervalMs;

    runBackgroundJob (*this,
                      [client = catalogueClient] { return client.fetchRelease (pluginVersion); },
                      [] (TessunAudioProcessorEditor& editor, ReleaseInfo release) { editor.applyReleaseInfo (release); });
}

void TessunAudioProcessorEditor::applyReleaseInfo (const ReleaseInfo& release)
{
    if (! release.ok)
        return;

    // The notice shows for every newer release; a download address the link may not open (or
    // none) gives way to the service's home page.
    const auto download = safeUpdateLink (release.downloadUrl, catalogueServiceUrl());
    const auto target = download.isEmpty() ? catalogueServiceUrl() : download;
    const auto showLink = release.upgradeAvailable;

    updateLink.setVisible (showLink);

    if (showLink)
    {
        updateLink.setButtonText (release.message.isNotEmpty() ? release.message
                                                               : juce::String ("New version available. Please Upgrade!"));
        updateLink.setURL (target);
        updateLink.setTooltip ("Talvoren Tessun " + release.latestVersion + " is available");
    }

    resized();
}

} // namespace talvoren
