// The window's layout at its sizes and in its states: every rectangle the layout computes, the
// texts it writes and what it shows or hides.

#include "EditorTestRig.h"

namespace talvoren
{
using namespace testsupport;

namespace
{
using Rect = juce::Rectangle<int>;

struct Expectation
{
    std::function<juce::Component& (EditorTestAccess&)> control;
    const char* name;
    Rect bounds;          // empty: only the visibility is checked
    bool visible = true;
};

#define CONTROL(member) [] (EditorTestAccess& w) -> juce::Component& { return w.member(); }, #member

struct LayoutCase
{
    const char* name;
    int width, height;
    std::function<void (EditorTestAccess&)> prepare;
    std::vector<Expectation> expectations;
    std::vector<std::pair<const char*, std::function<juce::String (EditorTestAccess&)>>> texts {};
    std::vector<const char*> expectedTexts {};
};

void signedInAs (EditorTestAccess& w, const char* email, int credits)
{
    w.accountEmail() = email;
    w.accountCredits() = credits;
}
} // namespace

class EditorLayoutTest : public EditorTest {};

TEST_F (EditorLayoutTest, EveryRectangleAtEachSizeAndState)
{
    const auto accountText = [] (EditorTestAccess& w) { return w.accountLabel().getText(); };

    // Each of these sets all that its checks read besides the size, so they share one window.
    const std::vector<LayoutCase> resizedCases = {
        { "980 x 720, all filters shown, no pack open", 980, 720, [] (EditorTestAccess&) {},
          {
              { CONTROL (logoButton), { 22, 22, 113, 30 } },
              { CONTROL (updateLink), {}, false },
              { CONTROL (signInButton), { 868, 16, 90, 42 } },
              { CONTROL (searchBox), { 270, 18, 440, 38 } },
              { CONTROL (soundsButton), { 24, 88, 76, 42 } },
              { CONTROL (packsButton), { 106, 88, 66, 42 } },
              { CONTROL (accountLabel), { 186, 88, 376, 42 } },
              { CONTROL (repeatModeBox), { 574, 88, 154, 42 } },
              { CONTROL (tempoSyncButton), { 736, 88, 112, 42 } },
              { CONTROL (pitchButton), { 856, 88, 100, 42 } },
              { CONTROL (filtersButton), { 24, 140, 100, 36 } },
              { CONTROL (setBpmButton), {}, false },
              { CONTROL (sortBox), { 704, 140, 150, 36 } },
              { CONTROL (clearFiltersButton), { 862, 140, 94, 36 } },
              // Six columns of 148 px.
              { CONTROL (typeFilter), { 24, 184, 148, 38 } },
              { CONTROL (genreFilter), { 180, 184, 148, 38 } },
              { CONTROL (instrumentFilter), { 336, 184, 148, 38 } },
              { CONTROL (keyFilter), { 492, 184, 148, 38 } },
              { CONTROL (labelFilter), { 648, 184, 148, 38 } },
              { CONTROL (bpmModeBox), { 804, 184, 148, 38 } },
              { CONTROL (bpmSlider), {}, false },
              { CONTROL (backToPacksButton), {}, false },
              { CONTROL (resultsViewport), { 24, 234, 932, 388 } },
              { CONTROL (firstPageButton), { 270, 632, 58, 30 } },
              { CONTROL (previousPageButton), { 334, 632, 82, 30 } },
              { CONTROL (pageLabel), { 416, 632, 164, 30 } },
              { CONTROL (nextPageButton), { 580, 632, 66, 30 } },
              { CONTROL (lastPageButton), { 652, 632, 58, 30 } },
              { CONTROL (statusLabel), { 26, 680, 722, 40 } },
              { CONTROL (volumeSlider), { 806, 680, 150, 40 } },
          },
          { { "filters button", [] (EditorTestAccess& w) { return w.filtersButton().getButtonText(); } } },
          { "Hide filters" } },

        { "759 wide: the preview controls get a row of their own, the account only its credits", 759, 720,
          [] (EditorTestAccess& w) { signedInAs (w, "someone@example.test", 42); },
          {
              { CONTROL (accountLabel), { 182, 88, 543, 42 } },
              { CONTROL (pitchButton), { 635, 138, 100, 42 } },
              { CONTROL (tempoSyncButton), { 515, 138, 112, 42 } },
              { CONTROL (repeatModeBox), { 353, 138, 154, 42 } },
              { CONTROL (filtersButton), { 24, 190, 100, 36 } },
              // Two rows of three.
              { CONTROL (typeFilter), { 24, 234, 231, 38 } },
              { CONTROL (instrumentFilter), { 502, 234, 231, 38 } },
              { CONTROL (keyFilter), { 24, 280, 231, 38 } },
              { CONTROL (bpmModeBox), { 502, 280, 231, 38 } },
          },
          { { "account", accountText } }, { "42 credits" } },

        { "760 wide: one control row", 760, 720, [] (EditorTestAccess& w) { signedInAs (w, "someone@example.test", 42); },
          { { CONTROL (pitchButton), { 636, 88, 100, 42 } }, { CONTROL (filtersButton), { 24, 140, 100, 36 } } },
          { { "account", accountText } }, { "42 credits" } },

        { "account area 299 px: credits alone", 895, 720, [] (EditorTestAccess& w) { signedInAs (w, "someone@example.test", 7); },
          {}, { { "account", accountText } }, { "7 credits" } },

        { "account area 300 px: e-mail and credits", 896, 720, [] (EditorTestAccess& w) { signedInAs (w, "someone@example.test", 7); },
          {}, { { "account", accountText } }, { "someone@example.test  |  7 credits" } },

        { "the smallest window", 560, 620, [] (EditorTestAccess&) {},
          {
              { CONTROL (searchBox), { 140, 18, 280, 38 } },
              { CONTROL (statusLabel), { 26, 580, 302, 40 } },
              { CONTROL (volumeSlider), { 386, 580, 150, 40 } },
          } },
    };

    // These change a mode, a filter or the pack, which the next case would inherit: each has a
    // window of its own.
    const std::vector<LayoutCase> freshWindowCases = {
        { "filters hidden with two active: those two share one row", 980, 720,
          [] (EditorTestAccess& w)
          {
              w.showFilters() = false;
              w.genreFilter().selected = juce::StringArray ("house");
              w.keyFilter().tonic = "3";
          },
          {
              { CONTROL (genreFilter), { 24, 184, 462, 38 } },
              { CONTROL (keyFilter), { 494, 184, 462, 38 } },
              { CONTROL (typeFilter), {}, false },
              { CONTROL (instrumentFilter), {}, false },
              { CONTROL (labelFilter), {}, false },
              { CONTROL (bpmModeBox), {}, false },
          },
          { { "filters button", [] (EditorTestAccess& w) { return w.filtersButton().getButtonText(); } } },
          { "Filters  \xe2\x86\x93" } },

        { "filters hidden, none active: no grid row and no gap", 980, 720,
          [] (EditorTestAccess& w) { w.showFilters() = false; },
          { { CONTROL (genreFilter), {}, false }, { CONTROL (resultsViewport), { 24, 188, 932, 434 } } } },

        { "pack results: only genre and instrument, in two columns; no tempo button", 980, 720,
          [] (EditorTestAccess& w)
          {
              w.packsMode() = true;
              w.bpmModeBox().setSelectedId (2, juce::dontSendNotification);
          },
          {
              { CONTROL (genreFilter), { 24, 184, 462, 38 } },
              { CONTROL (instrumentFilter), { 494, 184, 462, 38 } },
              { CONTROL (typeFilter), {}, false },
              { CONTROL (keyFilter), {}, false },
              { CONTROL (setBpmButton), {}, false },
          } },

        { "an open pack: the pack row under the grid", 980, 720,
          [] (EditorTestAccess& w)
          {
              Sound pack;
              pack.packId = 7;
              pack.title = "Golden Grooves";
              pack.isPack = true;
              w.openPack (pack);
          },
          {
              { CONTROL (backToPacksButton), { 24, 230, 38, 38 } },
              { CONTROL (returnToPackButton), { 68, 230, 38, 38 } },
              { CONTROL (packTitleButton), { 114, 230, 180, 38 } },
              { CONTROL (resultsViewport), { 24, 280, 932, 342 } },
          } },

        { "tempo range: the tempo button shows both ends", 980, 720,
          [] (EditorTestAccess& w)
          {
              w.bpmModeBox().setSelectedId (3, juce::sendNotificationSync);
              juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
              w.bpmSlider().setMinAndMaxValues (90.0, 131.0, juce::dontSendNotification);
          },
          { { CONTROL (setBpmButton), { 132, 140, 564, 36 } }, { CONTROL (bpmSlider), {}, false } },
          { { "tempo button", [] (EditorTestAccess& w) { return w.setBpmButton().getButtonText(); } } },
          { "90\xe2\x80\x93" "131 BPM" } },
    };

    const auto check = [this] (const LayoutCase& c)
    {
        SCOPED_TRACE (c.name);
        auto window = access();
        c.prepare (window);
        editor->setSize (c.width, c.height);
        editor->resized();

        for (const auto& e : c.expectations)
        {
            SCOPED_TRACE (e.name);
            auto& control = e.control (window);
            EXPECT_EQ (control.isVisible(), e.visible);

            if (! e.bounds.isEmpty())
            {
                EXPECT_EQ (control.getBounds(), e.bounds);
            }
        }

        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ (c.texts[i].second (window), juce::String (juce::CharPointer_UTF8 (c.expectedTexts[i])))
                << c.texts[i].first;
    };

    // Searches find nothing: no rectangle here depends on the rows (the next test lays them out),
    // and building, painting and removing 40 of them at every opening is much of the time a
    // sanitizer build spends on this test.
    ASSERT_TRUE (service->setFault ("/api/v1/samples/search/", 200, "json", juce::JSON::parse (R"({"count": 0, "results": []})")));

    openWindow();
    access().stopTimer();

    for (const auto& c : resizedCases)
        check (c);

    for (const auto& c : freshWindowCases)
    {
        openWindow();
        access().stopTimer();
        check (c);
    }

    closeWindow();
}

TEST_F (EditorLayoutTest, RowsAndTheEmptyListInsideTheScrolledContent)
{
    openWindow();
    auto window = access();

    ASSERT_EQ (window.resultRows().size(), 40u);
    EXPECT_EQ (window.resultsContent().getWidth(), 920);
    EXPECT_EQ (window.resultsContent().getHeight(), 66 * 40);
    EXPECT_EQ (window.resultRows()[0]->getBounds(), Rect (0, 0, 920, 62));
    EXPECT_EQ (window.resultRows()[39]->getBounds(), Rect (0, 66 * 39, 920, 62));

    window.setResults ({});
    EXPECT_EQ (window.resultsContent().getHeight(), 120) << "an empty list keeps 120 px";
    EXPECT_TRUE (window.emptyResultsLabel().isVisible());
    EXPECT_EQ (window.emptyResultsLabel().getBounds(), Rect (16, 12, 888, 96));
}

// A window-manager resize can reach the editor outside its limits. Once the user has sized the
// window, the editor lays itself out at the nearest allowed size at once and asks the host for
// that size, once; a size inside the limits asks for nothing.
TEST_F (EditorLayoutTest, ASizeOutsideTheLimitsIsLaidOutAndAskedForAtTheNearestAllowedSize)
{
    struct SizeCase { int width, height, allowedWidth, allowedHeight; };

    const SizeCase cases[] = {
        { 1590, 926, 1400, 926 },  { 500, 466, 560, 620 },   { 1500, 1200, 1400, 1000 },
        { 700, 300, 700, 620 },    { 400, 900, 560, 900 },   { 980, 720, 980, 720 },
        { 560, 620, 560, 620 },    { 1400, 1000, 1400, 1000 },
    };

    openWindow();
    auto window = access();
    window.stopTimer();

    // A user's drag starts inside the limits.
    hostFrame->hostResizes (1000, 700);
    pumpFor (50);
    ASSERT_TRUE (hostFrame->sizeRequests.isEmpty());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        hostFrame->sizeRequests.clear();
        hostFrame->hostResizes (c.width, c.height);
        ASSERT_EQ (editor->getWidth(), c.width) << "the host's wrapper sized the editor";

        // Laid out at the allowed size before the host has answered.
        EXPECT_EQ (window.signInButton().getRight(), c.allowedWidth - 22);
        EXPECT_EQ (window.volumeSlider().getBottom(), c.allowedHeight);
        EXPECT_EQ (window.resultsViewport().getRight(), c.allowedWidth - 24);

        pumpFor (50);
        const juce::Rectangle<int> allowed (c.allowedWidth, c.allowedHeight);

        if (allowed == juce::Rectangle<int> (c.width, c.height))
            EXPECT_TRUE (hostFrame->sizeRequests.isEmpty());
        else
            EXPECT_EQ (hostFrame->sizeRequests, juce::Array<juce::Rectangle<int>> ({ allowed }));

        EXPECT_EQ (editor->getLocalBounds(), allowed);
        EXPECT_EQ (hostFrame->getLocalBounds(), allowed) << "the host took the size";
        EXPECT_EQ (window.volumeSlider().getBottom(), c.allowedHeight);
    }
}

// A window manager that holds the window shorter than its limits (a short screen, a docked
// panel) and passes that size back after every request: the window asks once for each size it is
// held to, then lays itself out inside it, the list shortened to what is left, down to one row,
// below which the window's bottom is cut off. Asking again every time would never end.
TEST_F (EditorLayoutTest, AWindowHeldShorterThanTheLimitsAsksOnceAndLaysOutInsideIt)
{
    struct HeldCase { int maxHeight, width, askedWidth, askedHeight; bool footerInside; };

    const HeldCase cases[] = {
        { 580, 980, 980, 720, true },    // not sized by the user yet: the opening size
        { 580, 600, 600, 620, true },    // a drag of the held window, now narrow: the nearest allowed size
        { 400, 600, 600, 620, false },   // too short for the controls and a row: the bottom is cut off
    };

    openWindow();
    auto window = access();
    window.stopTimer();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.maxHeight));
        hostFrame->windowManagerMaxHeight = c.maxHeight;
        hostFrame->sizeRequests.clear();
        hostFrame->hostResizes (c.width, c.maxHeight);

        // Each hop of an exchange of sizes is a message that posts the next: one that has not
        // ended after this many rounds never will.
        for (int round = 0; round < 8; ++round)
            pumpPostedMessages();

        EXPECT_EQ (hostFrame->sizeRequests, juce::Array<Rect> ({ Rect (c.askedWidth, c.askedHeight) }));
        ASSERT_EQ (editor->getLocalBounds(), Rect (c.width, c.maxHeight));

        const auto& list = window.resultsViewport();
        EXPECT_GE (list.getHeight(), 66) << "at least one row of the list shows";
        EXPECT_LT (list.getHeight(), list.getViewedComponent()->getHeight()) << "the rest of the list scrolls";
        EXPECT_LE (list.getBottom(), window.firstPageButton().getY());
        EXPECT_EQ (window.volumeSlider().getBottom() <= c.maxHeight, c.footerInside);

        if (c.footerInside)
        {
            EXPECT_EQ (window.volumeSlider().getBottom(), c.maxHeight);
        }

        // No control runs into another.
        for (auto* a : editor->getChildren())
            for (auto* b : editor->getChildren())
                if (a < b && a->isVisible() && b->isVisible())
                    EXPECT_FALSE (a->getBounds().intersects (b->getBounds()))
                        << a->getName() << " " << a->getBounds().toString() << " and "
                        << b->getName() << " " << b->getBounds().toString();
    }
}

TEST_F (EditorLayoutTest, OverlaysCoverTheWholeWindowAtEverySize)
{
    openWindow();
    auto window = access();
    window.showSignIn();
    ASSERT_NE (window.signInPanel(), nullptr);

    for (const auto& size : { juce::Point<int> (560, 620), juce::Point<int> (1400, 1000), juce::Point<int> (777, 701) })
    {
        editor->setSize (size.x, size.y);
        EXPECT_EQ (window.signInPanel()->getBounds(), Rect (0, 0, size.x, size.y));
    }
}

} // namespace talvoren
