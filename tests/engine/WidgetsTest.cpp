/*
 * Checks what the widgets do when called directly: how group settings combine, how input is
 * clamped or filtered, and which events go out in what order. Widgets that need a tree or a clock
 * live in a World local to the test, and time is advanced just where a tween or a deferred destroy
 * has to finish; other effects are expected as soon as the call returns. Listeners append to local
 * vectors, so one comparison covers both the number and the order of notifications. Table-driven
 * tests put each row's input in the trace, so a failure names its row.
 */
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Toggle.h"
#include "engine/widgets/ToggleGroup.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace engine;

TEST(CanvasGroup, EffectiveValuesCombineUpTheTree) {
    World world;
    auto* outer = world.instantiate<CanvasGroup>("outer");
    auto* middle = outer->addChild<CanvasGroup>("middle");
    auto* leaf = middle->addChild<Image>("leaf");
    auto* loose = world.instantiate<Image>("loose");

    outer->setAlpha(0.5f);
    middle->setAlpha(0.5f);
    // The leaf has no group of its own and takes the product of the groups above it, 0.5 * 0.5 =
    // 0.25. The middle group gets the same value because a group's own alpha counts towards its
    // effective one.
    EXPECT_FLOAT_EQ(effectiveAlpha(leaf), 0.25f);
    EXPECT_FLOAT_EQ(effectiveAlpha(middle), 0.25f);
    EXPECT_FLOAT_EQ(effectiveAlpha(loose), 1.0f);

    outer->setInteractable(false);
    outer->setBlocksRaycasts(false);
    EXPECT_FALSE(effectiveInteractable(leaf));
    EXPECT_FALSE(effectiveBlocksRaycasts(leaf));
    EXPECT_TRUE(effectiveInteractable(loose));

    // A group that ignores its parents starts afresh, for every property.
    middle->setIgnoreParentGroups(true);
    // Only the middle group's 0.5 is left, and the two flags switched off on the outer group no
    // longer reach the leaf.
    EXPECT_FLOAT_EQ(effectiveAlpha(leaf), 0.5f);
    EXPECT_TRUE(effectiveInteractable(leaf));
    EXPECT_TRUE(effectiveBlocksRaycasts(leaf));
    // Ignoring parents cuts off what lies above the group, not the group's own settings.
    middle->setInteractable(false);
    EXPECT_FALSE(effectiveInteractable(leaf));
}

TEST(CanvasGroup, AlphaIsClampedAndTweenable) {
    World world;
    auto* group = world.instantiate<CanvasGroup>();
    group->setAlpha(3);
    EXPECT_EQ(group->alpha(), 1);
    group->setAlpha(-1);
    EXPECT_EQ(group->alpha(), 0);
    Tween::alpha(group, 1, 0.5);
    // One second is past the end of the half-second tween, so the check sees the final value, not
    // a point on the way.
    world.advance(1);
    EXPECT_FLOAT_EQ(group->alpha(), 1);
}

TEST(Image, FillAmountIsClamped) {
    struct Case {
        float in, out;
    };
    // NaN fails every ordered comparison, so a clamp has to treat it deliberately; here it must
    // come out as 0. The other rows cover both bounds, a value inside them and values beyond them.
    const Case cases[] = {{-0.5f, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {7, 1}, {std::nanf(""), 0}};
    Image image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        image.setFillAmount(c.in);
        EXPECT_EQ(image.fillAmount(), c.out);
    }
}

TEST(Image, MaterialFloatsAndColourTweens) {
    World world;
    auto* image = world.instantiate<Image>("ball", "art/ball_red.svg");
    EXPECT_TRUE(image->isRaycastTarget());
    image->setMaterial("Greyscale");
    // Nothing has set the float yet, so the fallback passed as second argument comes back.
    EXPECT_EQ(image->materialFloat("_Amount", 0.25f), 0.25f);
    image->setMaterialFloat("_Amount", 1);
    EXPECT_EQ(image->materialFloat("_Amount"), 1);

    Tween::color(image, {1, 0, 0, 1}, 0.5);
    // Both tweens run over the same half second, one towards alpha 1 and the other towards 0.5.
    // The checks leave open which alpha wins and ask only that alpha() and color().a agree.
    Tween::alpha(image, 0.5f, 0.5);
    world.advance(1);
    EXPECT_FLOAT_EQ(image->color().r, 1);
    EXPECT_FLOAT_EQ(image->color().g, 0);
    EXPECT_FLOAT_EQ(image->alpha(), image->color().a);
}

TEST(Label, PlainTextStripsOnlyWellFormedTags) {
    struct Case {
        const char* rich;
        const char* plain;
    };
    // Only known, complete tags go. A colour tag without a value stays as text while its closing
    // tag is still removed, a line break tag turns into a newline, and a lone angle bracket is
    // ordinary text.
    const Case cases[] = {
        {"<color=#fff>WIN</color> <size=40>1,000</size>", "WIN 1,000"},
        {"<b>Bold</b> and <i>it</i><s>x</s><sup>2</sup>", "Bold and itx2"},
        {"line<br>two", "line\ntwo"},
        {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
        {"<notatag>kept</notatag>", "<notatag>kept</notatag>"},
        {"<color=>empty</color>", "<color=>empty"},
        {"unterminated <b", "unterminated <b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rich);
        EXPECT_EQ(Label::stripRichText(c.rich), c.plain);
    }
    Label label("l", "<b>x</b>");
    // With rich text off the markup is the text itself, so plainText() must not strip it.
    label.setRichText(false);
    EXPECT_EQ(label.plainText(), "<b>x</b>");
}

TEST(Toggle, GroupKeepsOneOn) {
    World world;
    auto* group = world.instantiate<ToggleGroup>();
    std::vector<Toggle*> t;
    std::vector<std::string> log;
    for (int i = 0; i < 3; ++i) {
        t.push_back(world.instantiate<Toggle>(fmt::format("t{}", i), i == 0));
        t[i]->setGroup(group);
        // The listener is added after setGroup(), so the log holds nothing that joining the group
        // might send.
        t[i]->ValueChangedEvent.add(
            [&log, i](bool on) { log.push_back(std::to_string(i) + (on ? "+" : "-")); });
    }
    PointerEventData tap;
    t[2]->onPointerClick(tap);
    // The toggle that loses its place reports first, so a listener does not hear of two being on
    // at once.
    EXPECT_EQ(log, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_EQ(group->activeToggles(), (std::vector<Toggle*>{t[2]}));

    // Tapping the one that is on keeps it on unless the group allows none.
    t[2]->onPointerClick(tap);
    EXPECT_TRUE(t[2]->isOn());
    group->setAllowSwitchOff(true);
    t[2]->onPointerClick(tap);
    EXPECT_FALSE(group->anyTogglesOn());

    // Joining a group while on switches the others off; a dead member drops out.
    t[1]->setIsOn(true);
    auto* late = world.instantiate<Toggle>("late", true);
    late->setGroup(group);
    EXPECT_FALSE(t[1]->isOn());
    late->destroy();
    world.advance(0.1);
    // The late toggle was the fourth member. Destruction is completed by a frame, hence the short
    // advance before counting the three that remain.
    EXPECT_EQ(group->toggles().size(), 3u);
}

TEST(Toggle, GraphicFollowsTheValue) {
    World world;
    auto* toggle = world.instantiate<Toggle>("sound", true);
    auto* tick = toggle->addChild<Image>("tick");
    toggle->setGraphic(tick);
    EXPECT_TRUE(tick->activeSelf());
    // Skipping the notification must not skip the graphic, or the tick would show a stale value.
    toggle->setIsOnWithoutNotify(false);
    EXPECT_FALSE(tick->activeSelf());
}

namespace {
// Typing into a field without focus is refused, so tests that type start from an activated field.
InputField* focusedField(World& world) {
    auto* f = world.instantiate<InputField>();
    f->activate();
    return f;
}
}  // namespace

TEST(InputField, CharacterLimitCountsCharactersNotBytes) {
    World world;
    auto* f = focusedField(world);
    f->setCharacterLimit(5);
    std::vector<std::string> changes;
    f->ValueChangedEvent.add([&](const std::string& s) { changes.push_back(s); });

    // "Zoë" is three characters in four bytes. With a limit of 5 the next insert has room for the
    // emoji and "x"; "yz" is cut off, yet the call returns true because part of the text went in.
    EXPECT_TRUE(f->insertText("Zoë"));
    EXPECT_TRUE(f->insertText("😀xyz"));
    EXPECT_EQ(f->text(), "Zoë😀x");
    EXPECT_FALSE(f->insertText("more"));
    // The first call removes "x", the second the whole four-byte emoji, never a single byte of it.
    EXPECT_TRUE(f->backspace());
    EXPECT_TRUE(f->backspace());
    EXPECT_EQ(f->text(), "Zoë");
    // Two inserts and two deletions make four notifications; the refused insert sends none.
    EXPECT_EQ(changes.size(), 4u);

    f->setText("far too long");
    EXPECT_EQ(f->text(), "far t");
    f->insertText("\xC3");  // a broken sequence never lands in the text
    EXPECT_EQ(f->text(), "far t");
}

TEST(InputField, ContentTypesFilterWhatIsTyped) {
    struct Case {
        InputField::ContentType type;
        const char* typed;
        const char* kept;
    };
    // An integer keeps a minus only at the front, so "-12a-3.5" becomes "-1235". The email row
    // loses its leading and second "@", the doubled dot, the space and the "ü".
    const Case cases[] = {
        {InputField::ContentType::STANDARD, "a b\n\tc", "a bc"},
        {InputField::ContentType::INTEGER, "-12a-3.5", "-1235"},
        {InputField::ContentType::EMAIL, "@ann..lee@@x.io ü", "ann.lee@x.io"},
        {InputField::ContentType::PASSWORD, "s3cr ét", "s3cr ét"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        World world;
        auto* f = focusedField(world);
        f->setContentType(c.type);
        f->insertText(c.typed);
        EXPECT_EQ(f->text(), c.kept);
    }
}

TEST(InputField, PasswordsAreMaskedAndSubmitEndsEditing) {
    World world;
    auto* f = world.instantiate<InputField>();
    auto* label = f->addChild<Label>("text");
    auto* placeholder = f->addChild<Label>("hint", "Password");
    f->setTextLabel(label);
    f->setPlaceholder(placeholder);
    f->setContentType(InputField::ContentType::PASSWORD);
    EXPECT_FALSE(f->insertText("x"));  // not focused
    f->activate();
    f->insertText("pä55");
    // The mask has one star per character: "pä55" is five bytes but four characters.
    EXPECT_EQ(f->displayText(), "****");
    EXPECT_EQ(label->text(), "****");
    EXPECT_FALSE(placeholder->activeSelf());

    std::vector<std::string> log;
    f->SubmitEvent.add([&](const std::string& s) { log.push_back(fmt::format("submit {}", s)); });
    f->EndEditEvent.add([&](const std::string& s) { log.push_back(fmt::format("end {}", s)); });
    f->submit();
    EXPECT_FALSE(f->isFocused());
    // Submit comes before end of editing, and both carry the real text, not the mask.
    EXPECT_EQ(log, (std::vector<std::string>{"submit pä55", "end pä55"}));

    f->setInteractable(false);
    f->activate();
    EXPECT_FALSE(f->isFocused());
}

TEST(Dropdown, ValueIsClampedToTheOptions) {
    World world;
    auto* d = world.instantiate<Dropdown>();
    std::vector<int> changes;
    d->ValueChangedEvent.add([&](int v) { changes.push_back(v); });
    d->setValue(3);
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(d->captionText(), "");
    d->show();
    EXPECT_FALSE(d->isExpanded());  // nothing to choose from

    d->setOptions({"a", "b", "c"});
    d->setValue(7);
    EXPECT_EQ(d->value(), 2);
    d->setValue(-4);
    EXPECT_EQ(d->value(), 0);
    d->setValue(2);
    d->setOptions({"a"});
    EXPECT_EQ(d->value(), 0);
    // Setting 3 with no options stays at 0 silently. Then 7 clamps to 2, -4 clamps to 0 and 2 is
    // taken as given, which makes three events; the fall back to 0 when the options shrink sends
    // none.
    EXPECT_EQ(changes, (std::vector<int>{2, 0, 2}));
}
