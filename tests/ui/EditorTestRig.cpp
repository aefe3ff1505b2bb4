#include "EditorTestRig.h"

#include "catalogue/CredentialStore.h"
#include "catalogue/ServiceEndpoint.h"
#include "jobs/BackgroundJob.h"

namespace talvoren::testsupport
{

bool waitForBackgroundJobs (int timeoutMs)
{
    const auto done = pumpUntil ([] { return backgroundJobs::runningCount().load() == 0; }, timeoutMs);

    // Results posted by the last jobs are delivered (and dropped, if they no longer apply).
    pumpFor (20);
    return done;
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                             juce::Point<float> downPosition, juce::ModifierKeys modifiers, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, downPosition, now,
                             clicks, position != downPosition);
}

void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown (mouseEvent (component, centre, centre));
    component.mouseUp (mouseEvent (component, centre, centre, juce::ModifierKeys()));
}

void EditorTest::startService (const juce::StringArray& options)
{
    service = std::make_unique<LocalService> (options);
}

void EditorTest::TearDownTestSuite()
{
    service.reset();
    useCatalogueServiceUrl ({});
}

void EditorTest::SetUp()
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        << "The window tests need an X display (scripts/with-test-display.sh starts one)";
    ASSERT_TRUE (service != nullptr && service->isRunning()) << (service ? service->startupError() : "no service");
    ASSERT_TRUE (service->reset());

    home = std::make_unique<ScopedTemporaryHome>();
    useCatalogueServiceUrl (service->baseUrl());
    deleteStoredToken();
    processor = std::make_unique<TessunAudioProcessor>();
}

void EditorTest::TearDown()
{
    // A test that failed while the service held a request lets it go, so that its job can end.
    if (service != nullptr)
        service->releaseHeld();

    closeWindow();
    EXPECT_TRUE (waitForBackgroundJobs()) << "background jobs still running after the test";
    deleteStoredToken();
    processor.reset();
    home.reset();
}

HostFrame::HostFrame (juce::Component& editorToHold) : editor (editorToHold)
{
    setOpaque (true);
    addAndMakeVisible (editor);
    editor.setTopLeftPosition (0, 0);
    setSize (editor.getWidth(), editor.getHeight());
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    setTopLeftPosition (0, 0);
}

void HostFrame::resized()
{
    if (takingRequest)
        return;

    const juce::ScopedValueSetter<bool> sizing (sizingEditor, true);
    editor.setBounds (getLocalBounds());
}

void HostFrame::childBoundsChanged (juce::Component*)
{
    if (sizingEditor)
        return;

    sizeRequests.add (editor.getLocalBounds());

    {
        const juce::ScopedValueSetter<bool> taking (takingRequest, true);
        setSize (editor.getWidth(), editor.getHeight());
    }

    // The message loop runs the messages posted while it runs them in the same turn, so an
    // editor that never stopped asking would hold the test there: the window manager gives up.
    if (windowManagerMaxHeight > 0 && getHeight() > windowManagerMaxHeight && sizeRequests.size() < 20)
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<HostFrame> (this)]
        {
            if (auto* frame = safeThis.getComponent())
                frame->hostResizes (frame->getWidth(), frame->windowManagerMaxHeight);
        });
}

TessunAudioProcessorEditor& EditorTest::createUnshownWindow()
{
    closeWindow();
    editor.reset (dynamic_cast<TessunAudioProcessorEditor*> (processor->createEditorIfNeeded()));
    return *editor;
}

void EditorTest::showWindow()
{
    hostFrame = std::make_unique<HostFrame> (*editor);
    hostFrame->setVisible (true);
}

void EditorTest::setHostWindowVisible (bool visible)
{
    hostFrame->setVisible (visible);
}

TessunAudioProcessorEditor& EditorTest::openWindow (bool waitForFirstSearch)
{
    createUnshownWindow();
    showWindow();
    EXPECT_TRUE (editor->isShowing());

    // The stored token is read on a job; the opening work starts once it is in.
    EXPECT_TRUE (pumpUntil ([this] { return access().windowOpened(); })) << "the window never finished opening";

    if (waitForFirstSearch)
    {
        EXPECT_TRUE (pumpUntil ([this] { return ! access().searchInFlight(); })) << "the first search never answered";
    }

    return *editor;
}

void EditorTest::closeWindow()
{
    // As a host's wrapper does: the editor goes while still in the host's window, then the window.
    if (editor != nullptr)
        processor->editorBeingDeleted (editor.get());

    editor.reset();
    hostFrame.reset();
}

void EditorTest::closeWindowAndWaitOutItsLoadingStep()
{
    closeWindow();

    // Timers fire in the order they fall due: the loading step has fired once one armed after
    // it, for as long, has.
    const auto fired = std::make_shared<bool> (false);
    juce::Timer::callAfterDelay (500, [fired] { *fired = true; });
    pumpUntil ([fired] { return *fired; });
}

void EditorTest::storeSignedInToken()
{
    const auto account = service->control ("POST", "/__test/accounts",
                                           juce::JSON::parse (R"({"email": "demo@talvoren.test", "password": "tessun-demo", "credits": 100, "token": "window-test-token"})"));
    ASSERT_EQ (account["token"].toString(), "window-test-token");
    ASSERT_TRUE (storeToken ("window-test-token"));
}

} // namespace talvoren::testsupport
