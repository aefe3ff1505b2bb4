// The Windows window as a Windows host shows it: the editor of the loaded bundle opened on the
// desktop, a search typed into it with the system's own input, its results painted. The picture
// is read back from the screen as any Windows program reads it (under wine, from the X display
// it draws on) and kept where TESSUN_WINDOW_SCREENSHOT names, for a person to look at.
// scripts/windows-test.sh runs it once, on a virtual display of its own.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedBundle.h"
#include "ScreenPixels.h"
#include "support/LocalService.h"
#include "support/MessagePump.h"

#include <windows.h>

namespace
{
using talvoren::testsupport::LocalService;
using talvoren::testsupport::pumpFor;
using talvoren::testsupport::pumpUntil;

// Where the window lays out its search box at its opening size of 980 x 720.
const juce::Point<int> searchBoxCentre { 490, 37 };

void sendInputs (std::vector<INPUT> inputs)
{
    ::SendInput ((UINT) inputs.size(), inputs.data(), sizeof (INPUT));
}

void clickAt (juce::Point<int> screenPoint)
{
    const auto width = ::GetSystemMetrics (SM_CXSCREEN), height = ::GetSystemMetrics (SM_CYSCREEN);
    INPUT move {};
    move.type = INPUT_MOUSE;
    move.mi.dx = (LONG) (screenPoint.x * 65535 / juce::jmax (1, width - 1));
    move.mi.dy = (LONG) (screenPoint.y * 65535 / juce::jmax (1, height - 1));
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    INPUT down = move, up = move;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    sendInputs ({ move });
    pumpFor (200);
    sendInputs ({ down, up });
}

/** Types the text as a keyboard does: each character's key down and up, which the window turns
    into the character itself. */
void type (const juce::String& text)
{
    std::vector<INPUT> inputs;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto key = ::VkKeyScanW ((WCHAR) p.getAndAdvance());
        INPUT press {};
        press.type = INPUT_KEYBOARD;
        press.ki.wVk = (WORD) (key & 0xff);
        inputs.push_back (press);
        press.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back (press);
    }

    sendInputs (inputs);
}

void pressReturn()
{
    INPUT key {};
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = VK_RETURN;
    INPUT release = key;
    release.ki.dwFlags = KEYEVENTF_KEYUP;
    sendInputs ({ key, release });
}

/** The share of the pixels within a small distance of the colour. */
double shareOf (const std::vector<juce::uint32>& pixels, juce::Colour colour)
{
    int close = 0;

    for (const auto pixel : pixels)
    {
        const auto seen = juce::Colour (pixel).withAlpha (1.0f);
        close += std::abs (seen.getRed() - colour.getRed()) + std::abs (seen.getGreen() - colour.getGreen())
                 + std::abs (seen.getBlue() - colour.getBlue()) <= 24 ? 1 : 0;
    }

    return close / (double) juce::jmax ((size_t) 1, pixels.size());
}

juce::Image imageOf (const std::vector<juce::uint32>& pixels, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, juce::Colour (pixels[(size_t) (y * width + x)]).withAlpha (1.0f));

    return image;
}

bool searchedFor (LocalService& service, const juce::String& text)
{
    const auto logged = service.requests ("/api/v1/samples/search/");
    if (auto* list = logged.getArray())
        for (const auto& request : *list)
            if (LocalService::pairValues (request["query"], "q").contains (text) && (int) request["status"] == 200)
                return true;
    return false;
}

class HostWindow : public HostedBundleTest {};

TEST_F (HostWindow, TheWindowShowsTheResultsOfASearchTypedIntoIt)
{
    LocalService service;
    ASSERT_TRUE (service.isRunning()) << service.startupError();
    talvoren::testsupport::setEnvironmentVariable ("TESSUN_TEST_SERVICE_ORIGIN", service.origin());

    juce::String error;
    auto instance = format().createInstanceFromDescription (description, 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    editor->toFront (true);
    ASSERT_EQ (editor->getWidth(), 980);
    ASSERT_EQ (editor->getHeight(), 720);

    // The first page comes before anything is typed.
    ASSERT_TRUE (pumpUntil ([&] { return service.requests ("/api/v1/samples/search/").size() > 0; }, 60000));
    pumpFor (1000);

    clickAt (editor->localPointToGlobal (searchBoxCentre));
    pumpFor (500);
    type ("bass");
    pumpFor (300);
    pressReturn();

    const auto searched = pumpUntil ([&] { return searchedFor (service, "bass"); }, 60000);

    // The rows, their artwork and their waveforms painted; the picture is kept in any case, for
    // a person to see what the window showed.
    if (searched)
        pumpFor (3000);

    // JUCE 7 hands a Windows window's repaints to the system on the display's vertical blank,
    // which wine's DXGI does not report on a virtual display: there a window shows what it has
    // become only when the system asks it to paint, as the host asks here.
    ::RedrawWindow ((HWND) editor->getWindowHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor (500);

    const auto area = editor->getScreenBounds();
    const auto pixels = talvoren::testsupport::screenPixels (area);
    ASSERT_EQ (pixels.size(), (size_t) (area.getWidth() * area.getHeight())) << "the screen could not be read";

    const auto path = juce::SystemStats::getEnvironmentVariable ("TESSUN_WINDOW_SCREENSHOT", {});
    if (path.isNotEmpty())
    {
        juce::File target (path);
        target.deleteFile();
        juce::FileOutputStream out (target);
        ASSERT_TRUE (out.openedOk()) << path;
        juce::PNGImageFormat().writeImageToStream (imageOf (pixels, area.getWidth(), area.getHeight()), out);
    }

    ASSERT_TRUE (searched) << "no search for the typed text reached the service: " << juce::JSON::toString (service.requests());

    // The window's own ink background fills most of it, and its lime accent shows (the focused
    // search box's outline, the playable rows' buttons): it was painted, not left blank or black.
    EXPECT_GT (shareOf (pixels, juce::Colour (0xff1b1e27)), 0.3);
    EXPECT_GT (shareOf (pixels, juce::Colour (0xffb6ff00)), 0.0005);

    editor.reset();
    instance.reset();
}

} // namespace
