/*
 * Tests ColorSchemeProvider, a widget that hands a colour scheme and mode down to the widgets
 * under it. ColorSchemeProvider::of walks up from a widget to the nearest provider, registers the
 * widget there as a dependant and returns the provider's data. setData publishes a new record;
 * dependants are told through ColorSchemeDependant::colorSchemeChanged or a slot of that name, and
 * are then repainted. With a transition duration set, the provider fades between schemes before it
 * publishes the target. Swatch counts paints and rebuilds and keeps the colour it drew, and Tree
 * builds a shown root holding a pink provider with a swatch two levels below it.
 */
#include "color_scheme_provider.h"

#include "uncaught_errors.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

namespace dayvane {

namespace {

// Paints in the provider's primary text colour and counts paints and rebuild notices.
class Swatch : public QWidget, public ColorSchemeDependant {
public:
    using QWidget::QWidget;
    // Counters the tests read: paints rises in paintEvent and rebuilds in colorSchemeChanged.
    int paints = 0;
    int rebuilds = 0;
    // The provider's primaryText seen at the last paint; it stays 0 until the first paint.
    uint32_t lastColour = 0;
    void colorSchemeChanged() override { ++rebuilds; }

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        // Looks the provider up on every paint, so a paint after setData reads the newly published
        // scheme. With no provider above, of still returns data, the pink default, instead of
        // throwing.
        lastColour = ColorSchemeProvider::of(this).colorScheme->primaryText;
    }
};

// Gives a record with no mode-change callback. The rebuild counts below show that setData treats
// each result as a new record, even for an unchanged mode.
ColorSchemeProvider::Data dataFor(ColorMode mode) { return {getColorScheme(mode), mode, {}}; }

struct Tree {
    QWidget root;
    ColorSchemeProvider* provider;
    Swatch* swatch;
    Tree() {
        root.resize(200, 100);
        // The provider is a child of root, and the swatch sits inside a page added to the
        // provider's layout, so of must search past the swatch's direct parent.
        provider = new ColorSchemeProvider(dataFor(ColorMode::pink), &root);
        provider->resize(200, 100);
        auto* page = new QWidget;
        provider->layout()->addWidget(page);
        swatch = new Swatch(page);
        swatch->resize(50, 50);
        // Showing the root schedules the first paint on the event loop, so tests wait for paints >
        // 0 before they rely on lastColour.
        root.show();
    }
};

TEST(ColorSchemeProvider, LookupWithoutProviderIsReportedOnceAndPaintsInTheDefault) {
    QStringList reported;
    // Collects error reports in a list so the test can count them.
    ScopedUncaughtErrorHandler handler([&](const QString& line) { reported << line; });
    // A programming error, met inside paint handlers, where nothing may throw.
    QWidget orphan;
    orphan.resize(60, 60);
    auto* swatch = new Swatch(&orphan);
    swatch->resize(50, 50);
    orphan.show();
    // qWaitFor runs the event loop until the first paint happens or five seconds pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return swatch->paints > 0; }, 5000));
    // A second, synchronous paint: the missing provider is still reported only once, as the final
    // count checks.
    swatch->repaint();
    EXPECT_GE(swatch->paints, 2);
    EXPECT_EQ(swatch->lastColour, PinkColors().primaryText);
    // A null widget also gets the pink fallback, and it adds no second report.
    EXPECT_EQ(ColorSchemeProvider::of(nullptr).colorMode, ColorMode::pink);
    // Stops capturing before the checks read the list.
    handler.restore();
    ASSERT_EQ(reported.size(), 1) << reported.join('\n').toStdString();
    EXPECT_EQ(reported[0], QStringLiteral("Unhandled error: ColorSchemeProvider::of: no provider above QWidget"));
}

TEST(ColorSchemeProvider, FindsTheNearestProviderAbove) {
    ColorSchemeProvider outer(dataFor(ColorMode::pink));
    // inner is a child of outer; below sits under inner, and beside sits directly under outer.
    auto* inner = new ColorSchemeProvider(dataFor(ColorMode::dark), &outer);
    QWidget* below = new QWidget(inner);
    QWidget* beside = new QWidget(&outer);
    EXPECT_EQ(ColorSchemeProvider::of(below).colorMode, ColorMode::dark);
    EXPECT_EQ(ColorSchemeProvider::of(beside).colorMode, ColorMode::pink);
    // Each lookup registered its widget only with the provider it found.
    EXPECT_EQ(inner->dependantCount(), 1);
    EXPECT_EQ(outer.dependantCount(), 1);
}

TEST(ColorSchemeProvider, NewSchemeObjectRedrawsAndRebuildsDependants) {
    Tree tree;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.swatch->paints > 0; }, 5000));
    EXPECT_EQ(tree.swatch->lastColour, 0xFF1A237Eu);

    // Same mode, new record: every shell rebuild refreshes the dependants.
    int paints = tree.swatch->paints;
    // Same mode, but a new record: the swatch is rebuilt inside setData itself and repainted
    // later.
    tree.provider->setData(dataFor(ColorMode::pink));
    EXPECT_EQ(tree.swatch->rebuilds, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree.swatch->paints > paints; }, 5000));

    paints = tree.swatch->paints;
    tree.provider->setData(dataFor(ColorMode::dark));
    EXPECT_EQ(tree.swatch->rebuilds, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.swatch->paints > paints; }, 5000));
    EXPECT_EQ(tree.swatch->lastColour, 0xFFE8E8FFu);
}

TEST(ColorSchemeProvider, SameSchemeAndModeNotifiesNobody) {
    Tree tree;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.swatch->paints > 0; }, 5000));
    // A copy of the current record, so the scheme pointer and the mode match and only the callback
    // differs.
    ColorSchemeProvider::Data same = tree.provider->data();
    bool called = false;
    same.onColorModeChanged = [&](ColorMode) { called = true; };
    tree.provider->setData(same);
    // The scheme and mode match, so no dependant is rebuilt.
    EXPECT_EQ(tree.swatch->rebuilds, 0);
    ColorSchemeProvider::of(tree.swatch).onColorModeChanged(ColorMode::dark);
    EXPECT_TRUE(called) << "the new setter is published even without a redraw";
}

TEST(ColorSchemeProvider, ATransitionStartsFromTheColoursShown) {
    Tree tree;
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree.swatch->paints > 0; }, 5000));
    // With a nonzero duration, a change of colours is animated; a new record with identical
    // colours is not.
    tree.provider->setTransitionDuration(200);
    QList<uint32_t> shown;
    // Records the calendar background of every published frame.
    QObject::connect(tree.provider, &ColorSchemeProvider::schemePublished,
                     [&] { shown << tree.provider->data().colorScheme->calendarBackground; });

    // Same colours in a new record: published at once.
    const auto pink = getColorScheme(ColorMode::pink);
    tree.provider->setData({pink, ColorMode::pink, {}});
    EXPECT_FALSE(tree.provider->isTransitioning());
    EXPECT_EQ(tree.provider->data().colorScheme, pink);
    EXPECT_EQ(tree.swatch->rebuilds, 1);

    // Towards dark, then, half way, towards professional: no jump back to pink.
    tree.provider->setData(dataFor(ColorMode::dark));
    EXPECT_TRUE(tree.provider->isTransitioning());
    // Four published frames mean the fade toward dark has moved away from pink.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 4; }, 5000));
    const uint32_t halfWay = tree.provider->data().colorScheme->calendarBackground;
    EXPECT_NE(halfWay, PinkColors().calendarBackground);
    const auto professional = getColorScheme(ColorMode::professional);
    shown.clear();
    // Retargets in the middle of the fade: the new fade must start at halfWay, not at pink.
    tree.provider->setData({professional, ColorMode::professional, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree.provider->isTransitioning(); }, 5000));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), halfWay);
    // After the fade the provider holds the caller's own record object, not an interpolated copy.
    EXPECT_EQ(tree.provider->data().colorScheme, professional);
    EXPECT_EQ(tree.provider->data().colorMode, ColorMode::professional);
}

TEST(ColorSchemeProvider, DestroyedDependantsAreDropped) {
    Tree tree;
    // Parented directly to the provider.
    auto* extra = new Swatch(tree.provider);
    ColorSchemeProvider::of(extra);
    ColorSchemeProvider::of(tree.swatch);
    EXPECT_EQ(tree.provider->dependantCount(), 2);
    // Deleting the widget removes it from the provider's dependant list at once.
    delete extra;
    EXPECT_EQ(tree.provider->dependantCount(), 1);
    tree.provider->setData(dataFor(ColorMode::professional));  // must not touch the deleted one
    // Only the surviving swatch was notified.
    EXPECT_EQ(tree.swatch->rebuilds, 1);
}

// A dependant without the interface but with a slot of that name is rebuilt through the slot.
class SlotDependant : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int rebuilds = 0;
public slots:
    // Found and invoked by name through Qt's meta-object system, which is why the class needs
    // Q_OBJECT and the moc include at the end.
    void colorSchemeChanged() { ++rebuilds; }
};

TEST(ColorSchemeProvider, SlotNamedColorSchemeChangedIsCalled) {
    Tree tree;
    auto* dependant = new SlotDependant(tree.provider);
    // Registers the widget even though it does not implement ColorSchemeDependant.
    ColorSchemeProvider::of(dependant);
    tree.provider->setData(dataFor(ColorMode::dark));
    EXPECT_EQ(dependant->rebuilds, 1);
}

}  // namespace

}  // namespace dayvane

#include "color_scheme_provider_test.moc"
