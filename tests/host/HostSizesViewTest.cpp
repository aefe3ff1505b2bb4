// The bundle's editor view sized by hosts that do not keep to its limits: one that hands the view
// a size below the limits while embedding it, and one whose window manager clamps the window
// below the minimum and passes that size back. The instance comes from JUCE's VST3 hosting; the
// view is made, attached and sized through the VST3 interfaces by a frame of this test's own, so
// the host's side of every size request is seen and answered here.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "HostedBundle.h"
#include "support/LocalService.h"
#include "support/MessagePump.h"

#include <poll.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace juce
{
// How a failing check shows a size.
inline void PrintTo (const Point<int>& size, std::ostream* out) { *out << size.x << " x " << size.y; }
} // namespace juce

namespace
{
using namespace Steinberg;
using talvoren::testsupport::LocalService;
using talvoren::testsupport::pumpFor;
using talvoren::testsupport::pumpPostedMessages;
using talvoren::testsupport::pumpUntil;

using Size = juce::Point<int>;

Size sizeOf (const ViewRect& r)  { return { r.getWidth(), r.getHeight() }; }
ViewRect rectOf (Size s)         { return ViewRect (0, 0, s.x, s.y); }

/** The host's frame around the view: it takes every size the view asks for (counted), answering
    at once with that size as a host confirms a request; a window manager that holds the window
    to a height passes the clamped size back afterwards, as an event of its own. It lends the view
    the host's run loop, which the message loop of this test runs. */
class HostFrame : public IPlugFrame, public Linux::IRunLoop
{
public:
    ~HostFrame() { for (auto& h : handlers) juce::LinuxEventLoop::unregisterFdCallback (h.first); }

    IPlugView* view = nullptr;
    int windowManagerMaxHeight = 0;   // 0: the window takes any size
    std::vector<Size> requests;
    int answersOwed = 0;              // clamped sizes still to be passed back

    /** As the host sizes its window and tells the view (an embedding, a window-manager drag). */
    void hostSizes (Size size)
    {
        auto rect = rectOf (size);
        view->onSize (&rect);
    }

    /** Whether the view has messages or window events waiting in the run loop. */
    bool viewHasWork() const
    {
        std::vector<pollfd> fds;

        for (const auto& h : handlers)
            fds.push_back ({ h.first, POLLIN, 0 });

        return ::poll (fds.data(), (nfds_t) fds.size(), 0) > 0;
    }

    tresult PLUGIN_API resizeView (IPlugView* requesting, ViewRect* newSize) override
    {
        if (requesting != view || newSize == nullptr)
            return kInvalidArgument;

        const auto asked = sizeOf (*newSize);
        requests.push_back (asked);
        hostSizes (asked);

        if (windowManagerMaxHeight > 0 && asked.y > windowManagerMaxHeight)
        {
            ++answersOwed;
            juce::MessageManager::callAsync ([this, clamped = Size (asked.x, windowManagerMaxHeight)]
            {
                --answersOwed;

                if (view != nullptr)
                    hostSizes (clamped);
            });
        }

        return kResultTrue;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        auto& list = handlers[fd];

        if (list.empty())
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
            {
                for (auto* h : std::vector<Linux::IEventHandler*> (handlers[ready]))
                    h->onFDIsSet (ready);
            });

        list.push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            auto& list = it->second;
            list.erase (std::remove (list.begin(), list.end(), handler), list.end());

            if (list.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = handlers.erase (it);
            }
            else
            {
                ++it;
            }
        }

        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
            return (*obj = nullptr, kNoInterface);

        return kResultOk;
    }

    // The frame outlives every view it serves.
    uint32 PLUGIN_API addRef() override  { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }

private:
    std::map<Linux::FileDescriptor, std::vector<Linux::IEventHandler*>> handlers;
};

/** The host's own window, which the view's window goes inside. */
struct HostWindow : juce::Component
{
    HostWindow() { setOpaque (true); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

class HostSizesView : public HostedBundleTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isRunning()) << service.startupError();
        talvoren::testsupport::setEnvironmentVariable ("TESSUN_TEST_SERVICE_ORIGIN", service.origin());

        // The module that JUCE's hosting loads: opening it again hands back the same one.
        const juce::File bundle (TESSUN_VST3_BUNDLE);
        ASSERT_TRUE (module.open (bundle.getChildFile ("Contents/x86_64-linux")
                                        .getChildFile (bundle.getFileNameWithoutExtension() + ".so").getFullPathName()));
    }

    void TearDown() override
    {
        closeView();
        module.close();
    }

    /** A new instance from JUCE's hosting and a view of it, made by a controller of this host's
        own joined to the instance's processor, embedded in a host window of the view's size. */
    void openView()
    {
        juce::String error;
        instance = format().createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;

        struct FindComponent : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { found = client.getIComponentPtr(); }
            Vst::IComponent* found = nullptr;
        } visitor;

        instance->getExtensions (visitor);
        ASSERT_NE (visitor.found, nullptr);

        auto* getFactory = reinterpret_cast<IPluginFactory* (*)()> (module.getFunction ("GetPluginFactory"));
        ASSERT_NE (getFactory, nullptr);
        factory = getFactory();
        ASSERT_NE (factory, nullptr);

        TUID controllerId;
        ASSERT_EQ (visitor.found->getControllerClassId (controllerId), kResultOk);
        ASSERT_EQ (factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller), kResultOk);
        ASSERT_EQ (controller->initialize (nullptr), kResultOk);
        ASSERT_EQ (controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint), kResultOk);
        ASSERT_EQ (visitor.found->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint), kResultOk);
        ASSERT_EQ (controllerPoint->connect (componentPoint), kResultOk);

        frame.view = controller->createView (Vst::ViewType::kEditor);
        ASSERT_NE (frame.view, nullptr);
        ASSERT_EQ (frame.view->canResize(), kResultTrue);
        ASSERT_EQ (frame.view->setFrame (&frame), kResultOk);

        ViewRect rect;
        ASSERT_EQ (frame.view->getSize (&rect), kResultOk);
        window = std::make_unique<HostWindow>();
        window->setSize (rect.getWidth(), rect.getHeight());
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window->setVisible (true);
        ASSERT_EQ (frame.view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
        ASSERT_EQ (frame.view->attached (window->getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
        attached = true;
        frame.requests.clear();
    }

    void closeView()
    {
        if (frame.view != nullptr)
        {
            if (attached)
                frame.view->removed();

            frame.view->setFrame (nullptr);
            frame.view->release();
            frame.view = nullptr;
        }

        attached = false;
        window.reset();

        if (controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            controllerPoint->release();
        }

        if (componentPoint != nullptr)
            componentPoint->release();

        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }

        if (factory != nullptr)
            factory->release();

        controllerPoint = componentPoint = nullptr;
        controller = nullptr;
        factory = nullptr;

        // The clamped sizes still owed find no view; the window's last replies find no window.
        pumpPostedMessages();
        instance.reset();
        pumpFor (100);
    }

    /** Runs the message loop, which runs the view's too, until the exchange of sizes is over
        (the host owes no size and the view has nothing left to handle), or until the view has
        asked for more than `requestLimit` sizes. */
    bool pumpUntilSizesSettle (size_t requestLimit)
    {
        return pumpUntil ([&] { return frame.requests.size() > requestLimit
                                       || (frame.answersOwed == 0 && ! frame.viewHasWork()); });
    }

    Size viewSize()
    {
        ViewRect rect;
        EXPECT_EQ (frame.view->getSize (&rect), kResultOk);
        return sizeOf (rect);
    }

    LocalService service;
    juce::DynamicLibrary module;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    IPluginFactory* factory = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    HostFrame frame;
    std::unique_ptr<HostWindow> window;
    bool attached = false;
};

std::string text (Size s)  { return ::testing::PrintToString (s); }

// A host that hands the view a size below its limits while embedding it (a window not yet laid
// out, here granting whatever the view then asks for): the window keeps its opening size, where
// the nearest allowed size would replace it.
TEST_F (HostSizesView, AnEmbeddingSizeBelowTheLimitsLeavesTheOpeningSize)
{
    for (const auto embedding : { Size (1, 1), Size (560, 400), Size (980, 600) })
    {
        SCOPED_TRACE (text (embedding));
        openView();
        ASSERT_EQ (viewSize(), Size (980, 720));

        frame.hostSizes (embedding);
        ASSERT_TRUE (pumpUntilSizesSettle (1));

        EXPECT_EQ (frame.requests, std::vector<Size> ({ { 980, 720 } }));
        EXPECT_EQ (viewSize(), Size (980, 720));
        closeView();
    }
}

// A window manager that holds the window to 580 px, shorter than the limits, and passes that
// size back after every request: the view asks once for each size it is held to and then stays
// in it, where asking again every time makes an exchange of requests and layouts that never
// ends. A drag of the held window is still kept within the limits.
TEST_F (HostSizesView, AWindowHeldShortOfTheLimitsIsAskedOnceAndKept)
{
    openView();
    frame.windowManagerMaxHeight = 580;

    struct Step { Size imposed, asked; };
    const Step steps[] = {
        { { 980, 580 }, { 980, 720 } },    // before any user size: the opening size
        { { 1200, 580 }, { 1200, 620 } },  // a drag: the nearest allowed size
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (text (step.imposed));
        frame.requests.clear();
        frame.hostSizes (step.imposed);
        EXPECT_TRUE (pumpUntilSizesSettle (1)) << "the exchange of sizes never ended";

        EXPECT_EQ (frame.requests, std::vector<Size> ({ step.asked }));
        EXPECT_EQ (viewSize(), step.imposed);
    }
}

} // namespace
