#include "EditorTestRig.h"

namespace talvoren
{
using namespace testsupport;

class EditorShellTest : public EditorTest {};

TEST_F (EditorShellTest, OpensWithPlaceholderRowsThenShowsTheFirstPage)
{
    openWindow (false);
    auto window = access();
    ASSERT_EQ (window.resultRows().size(), 8u);
    EXPECT_EQ (window.resultRows()[0]->sound.title, "Bass Loop A Minor 01");
    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 720);

    ASSERT_TRUE (pumpUntil ([&] { return ! window.searchInFlight(); }));
    EXPECT_EQ (window.resultRows().size(), 40u);
    EXPECT_TRUE (window.statusLabel().getText().endsWith (" catalogue sounds")) << window.statusLabel().getText();

    auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File ("/tmp/tessun-first.png"));
    out.setPosition (0);
    out.truncate();
    png.writeImageToStream (snapshot, out);
}

} // namespace talvoren
