/*
 * Pins down the frame rules of World and the tree rules of Object: which lifecycle calls run at
 * once, which wait for a frame, and in what order. Probe objects write each call into a journal
 * that the test compares with a literal list, often clearing it first to drop the set-up calls.
 * Within a frame the expected order is posted closures, starts, physics steps, updates and, at the
 * end, destruction. Frame lengths are chosen with care: 0.02 s completes one physics step, while
 * 0.001 s is meant to complete none, which keeps physics entries out of the journal.
 */
#include "engine/Assets.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Label.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// Records every lifecycle call into a shared journal.
struct Probe : Object {
    // Not owned. The tests declare the journal before the World, so it outlives the probes that
    // write to it.
    std::vector<std::string>* journal;
    Probe(std::string name, std::vector<std::string>* j) : Object(std::move(name)), journal(j) {}
    // Entries read "name.call"; updatesOf() relies on this form when it cuts off the ".update"
    // ending.
    void log(const char* what) { journal->push_back(name() + "." + what); }
    void awake() override { log("awake"); }
    void start() override { log("start"); }
    void update() override { log("update"); }
    void physicsStep() override { log("physics"); }
    void onEnable() override { log("enable"); }
    void onDisable() override { log("disable"); }
    void onDestroy() override { log("destroy"); }
    void onApplicationPause(bool p) override { log(p ? "pause" : "resume"); }
};

// Keeps plain totals, for tests where the number of calls matters and their order does not.
struct Counter : Object {
    int updates = 0, physics = 0;
    void update() override { ++updates; }
    void physicsStep() override { ++physics; }
};

}  // namespace

TEST(World, LifecycleOrderAcrossFirstFrames) {
    std::vector<std::string> j;
    World world;
    auto* a = world.instantiate<Probe>("a", &j);
    a->addChild<Probe>("b", &j);
    // Awake and enable run inside instantiate() and addChild(), before any frame, and each object
    // finishes both before the next one is created.
    EXPECT_EQ(j, (std::vector<std::string>{"a.awake", "a.enable", "b.awake", "b.enable"}));
    j.clear();

    world.tick(0.02);
    // The phases go one after another over the whole tree: every start, then every physics step,
    // then every update. Parents come before children in each phase.
    EXPECT_EQ(j, (std::vector<std::string>{"a.start", "b.start", "a.physics", "b.physics", "a.update", "b.update"}));
    j.clear();

    // Created during a frame: first start/update in the next frame.
    world.tick(0.001);
    // One more millisecond does not fill another 0.02 s step, so the frame has updates but no
    // physics.
    EXPECT_EQ(j, (std::vector<std::string>{"a.update", "b.update"}));
}

TEST(World, ObjectCreatedInUpdateStartsNextFrame) {
    std::vector<std::string> j;
    struct Spawner : Object {
        std::vector<std::string>* j;
        bool spawned = false;
        explicit Spawner(std::vector<std::string>* jj) : j(jj) {}
        void update() override {
            // Without the flag each frame would add another child and the journal positions
            // checked below would shift.
            if (!spawned) {
                spawned = true;
                addChild<Probe>("kid", j);
            }
        }
    };
    World world;
    world.instantiate<Spawner>(&j);
    world.tick(0.001);
    EXPECT_EQ(j, (std::vector<std::string>{"kid.awake", "kid.enable"}));
    world.tick(0.001);
    // The journal now reads awake, enable, start, update, so index 2 is the start and the last
    // entry is the update.
    EXPECT_EQ(j.back(), "kid.update");
    EXPECT_EQ(j[2], "kid.start");
}

TEST(World, FixedStepsFollowAccumulatedTimeAndAreCapped) {
    World world;
    auto* c = world.instantiate<Counter>();
    world.advance(1.0);  // 60 frames of 1/60 s
    // Steps last 0.02 s whatever the frame rate, so one second gives 50 of them against 60
    // updates.
    EXPECT_EQ(c->physics, 50);
    EXPECT_EQ(c->updates, 60);

    // A 10-second stall counts as at most a third of a second of physics.
    c->physics = 0;
    world.tick(10.0);
    // A third of a second divided by 0.02 is 16.67, so 16 steps fit; time carried over from
    // earlier frames can complete a seventeenth.
    EXPECT_LE(c->physics, 17);
    EXPECT_GE(c->physics, 16);
    EXPECT_NEAR(world.time().deltaTime, Time::kMaximumDeltaTime, 1e-9);
}

TEST(World, InactiveObjectsGetNoCallsAndEnableDisableFollowHierarchy) {
    std::vector<std::string> j;
    World world;
    auto* a = world.instantiate<Probe>("a", &j);
    auto* b = a->addChild<Probe>("b", &j);
    world.tick(0.001);
    j.clear();

    a->setActive(false);
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_TRUE(b->activeSelf());
    // Disabling goes from the child up to the parent, enabling from the parent down. The child's
    // own flag stays true throughout, which is why it comes back with its parent.
    EXPECT_EQ(j, (std::vector<std::string>{"b.disable", "a.disable"}));
    j.clear();
    world.tick(0.001);
    EXPECT_TRUE(j.empty());

    a->setActive(true);
    EXPECT_EQ(j, (std::vector<std::string>{"a.enable", "b.enable"}));
}

TEST(World, StartWaitsUntilActive) {
    std::vector<std::string> j;
    World world;
    auto parent = std::make_unique<Object>("holder");
    // The holder is switched off before it enters the world, so the probe added below it is never
    // active in the hierarchy until the test says so.
    parent->setActive(false);
    auto* holder = world.add(std::move(parent));
    holder->addChild<Probe>("p", &j);
    world.advanceFrames(3);
    // Awake does not depend on being active, but enable, start and update do, and three frames
    // change nothing about that.
    EXPECT_EQ(j, (std::vector<std::string>{"p.awake"}));
    holder->setActive(true);
    world.tick(0.001);
    EXPECT_EQ(j, (std::vector<std::string>{"p.awake", "p.enable", "p.start", "p.update"}));
}

TEST(World, DestroyIsDeferredAndRefsReadNullAtOnce) {
    std::vector<std::string> j;
    World world;
    auto* a = world.instantiate<Probe>("a", &j);
    auto* b = a->addChild<Probe>("b", &j);
    // The refs are taken while both objects live. Raw pointers would dangle after the frame that
    // frees them; refs can still be asked.
    Ref<Object> ra = a->ref();
    Ref<Object> rb = b->ref();
    world.tick(0.001);
    j.clear();

    struct Killer : Object {
        Object* victim;
        explicit Killer(Object* v) : victim(v) {}
        void update() override {
            // The pointer is cleared after the one destroy() call, because the victim is freed at
            // the end of this frame and must not be touched in a later one.
            if (victim != nullptr) victim->destroy();
            victim = nullptr;
        }
    };
    // The killer comes first in the walk, so "a" is already marked when its update would run.
    world.sceneRoot()->attachChild(std::make_unique<Killer>(a), 0);
    world.tick(0.001);
    EXPECT_FALSE(ra.alive());
    // Only "a" was destroyed explicitly; its child goes with it and its ref reads null as well.
    EXPECT_FALSE(rb.alive());
    // The victim's update did not run; onDestroy ran children first, at the end of the frame.
    EXPECT_EQ(j, (std::vector<std::string>{"b.disable", "b.destroy", "a.disable", "a.destroy"}));
    // Just the killer is left, which also shows that the scene root is not counted.
    EXPECT_EQ(world.objectCount(), 1u);
}

TEST(World, DestroyInsideOnDestroyAndDoubleDestroyAreSafe) {
    World world;
    struct Chain : Object {
        Ref<Object> next;
        int* destroyed;
        explicit Chain(int* d) : destroyed(d) {}
        void onDestroy() override {
            ++*destroyed;
            // Destroying another object from inside onDestroy must finish within the same frame.
            // Here x takes y with it, and y finds its ref to x already null, so the cycle ends.
            if (auto* n = next.get()) n->destroy();
        }
    };
    int count = 0;
    auto* x = world.instantiate<Chain>(&count);
    auto* y = world.instantiate<Chain>(&count);
    x->next = y->ref();
    y->next = x->ref();  // reads null by the time y's onDestroy runs
    x->destroy();
    // The second call on the same object must have no effect, or the count below would exceed 2.
    x->destroy();
    world.tick(0.001);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(world.objectCount(), 0u);
}

TEST(World, SceneLoadKeepsPersistentObjects) {
    std::vector<std::string> j;
    World world;
    int built = 0;
    // The builder captures the counter and journal by reference, so both have to live for as long
    // as the scene may be loaded.
    world.registerScene("MainScene", [&](World& w) {
        ++built;
        w.instantiate<Probe>("fresh", &j);
    });
    auto* keep = world.instantiate<Probe>("keep", &j);
    world.dontDestroyOnLoad(keep);
    world.instantiate<Probe>("gone", &j);
    // An unknown name is reported by the return value and leaves the objects alone; the later
    // checks still find "keep".
    EXPECT_FALSE(world.loadScene("Nope"));
    EXPECT_TRUE(world.loadScene("MainScene"));
    // The outcome of the load is checked after a frame, by which time the old scene's objects have
    // been destroyed and the builder has run once.
    world.tick(0.001);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(world.sceneName(), "MainScene");
    EXPECT_NE(world.findByName("keep"), nullptr);
    EXPECT_EQ(world.findByName("gone"), nullptr);
    EXPECT_NE(world.findByName("fresh"), nullptr);
    EXPECT_NE(std::find(j.begin(), j.end(), "gone.destroy"), j.end());
    EXPECT_EQ(std::find(j.begin(), j.end(), "keep.destroy"), j.end());
}

TEST(World, PostedClosuresRunOnTheGameThreadAtFrameStart) {
    World world;
    std::vector<int> order;
    const auto gameThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker([&] {
        world.post([&] {
            ranOn = std::this_thread::get_id();
            order.push_back(1);
            // Posted while running: next frame.
            world.post([&] { order.push_back(3); });
        });
    });
    // Joining before the tick guarantees that the closure is already queued, so the test does not
    // depend on thread timing.
    worker.join();
    struct U : Object {
        std::vector<int>* o;
        explicit U(std::vector<int>* v) : o(v) {}
        void update() override { o->push_back(2); }
    };
    world.instantiate<U>(&order);
    world.tick(0.001);
    EXPECT_EQ(ranOn, gameThread);
    // Closures run ahead of the updates: 1 comes from the posted closure, 2 from U. The closure
    // posted from within the first one is held back, so 3 appears only in the second frame, again
    // before that frame's 2.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    world.tick(0.001);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 2}));
}

TEST(World, PauseReachesActiveObjects) {
    std::vector<std::string> j;
    World world;
    world.instantiate<Probe>("a", &j);
    j.clear();
    world.setApplicationPaused(true);
    world.setApplicationPaused(false);
    // Pause and resume are delivered inside the setter, without a frame.
    EXPECT_EQ(j, (std::vector<std::string>{"a.pause", "a.resume"}));
}

TEST(Object, TreeEditingAndFind) {
    World world;
    auto* a = world.instantiate<Object>("a");
    auto* b = a->addChild<Object>("b");
    auto* c = b->addChild<Object>("c");
    auto* d = world.instantiate<Object>("d");
    // The path is relative to the object it is called on, with one child name per slash-separated
    // part.
    EXPECT_EQ(a->find("b/c"), c);
    EXPECT_EQ(a->find("b/x"), nullptr);
    // Accepting this would detach the branch from the root and close it into a loop, so the call
    // refuses and returns false.
    EXPECT_FALSE(a->setParent(c));  // into its own subtree
    EXPECT_TRUE(c->setParent(d));
    EXPECT_EQ(c->parent(), d);
    EXPECT_EQ(b->childCount(), 0u);
    d->addChild<Object>("e");
    c->setAsLastSibling();
    // The children of d were c, e; moving c to the end gives e, c, so c has index 1.
    EXPECT_EQ(d->child(1), c);
    c->setSiblingIndex(0);
    EXPECT_EQ(d->child(0), c);
}

TEST(Object, RectTransformPlacesAndHitTests) {
    World world;
    auto* panel = world.instantiate<Object>("panel");
    panel->setSize(400, 200);
    // Anchored at the centre of the canvas-sized scene root.
    auto* corner = panel->addChild<Object>("corner");
    corner->setAnchors({1, 1}, {1, 1});
    corner->setPivot({1, 1});
    corner->setSize(50, 50);
    // The panel is centred on (1104, 621) and reaches 200 to the right and 100 up. The corner
    // hangs from its top right, covering offsets 150 to 200 across and 50 to 100 up: 190 is
    // inside, 140 is not.
    EXPECT_TRUE(corner->containsWorldPoint({1104 + 190, 621 + 90}));
    EXPECT_FALSE(corner->containsWorldPoint({1104 + 140, 621 + 90}));

    auto* fill = panel->addChild<Object>("fill");
    fill->stretchToParent();
    fill->setSize(-20, -20);  // 10 px inset on each side
    // For a stretched object the size is added to the parent's: 400 - 20 = 380. Half of that is
    // 190, so an offset of 189 hits and 191 misses.
    EXPECT_FLOAT_EQ(fill->rectSize().x, 380);
    EXPECT_TRUE(fill->containsWorldPoint({1104 - 189, 621}));
    EXPECT_FALSE(fill->containsWorldPoint({1104 - 191, 621}));

    panel->setLocalScale(2);
    // Scaling the parent doubles the child's offsets too, to 300 to 400 across and 100 to 200 up.
    EXPECT_TRUE(corner->containsWorldPoint({1104 + 390, 621 + 190}));
    panel->setLocalScale(1);
    panel->setLocalEulerAngles({0, 0, 90});
    // Rotated a quarter turn: the top-right corner now points to the top-left.
    EXPECT_TRUE(corner->containsWorldPoint({1104 - 90, 621 + 190}));
}

TEST(Assets, InstantiateAndAsyncLoad) {
    World world;
    // The registry is shared by the whole process, not owned by this world, so the test takes its
    // prefab out again at the end.
    auto& assets = Assets::instance();
    assets.registerPrefab("Prefabs/Test", [] {
        auto o = std::make_unique<Object>("TestPrefab");
        o->addChild<Object>("Child");
        return o;
    });
    Object* made = assets.instantiate("Prefabs/Test");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent(), world.sceneRoot());
    EXPECT_NE(made->find("Child"), nullptr);
    EXPECT_EQ(assets.instantiate("Prefabs/Missing"), nullptr);

    int loaded = 0, missing = 0;
    assets.loadAsync("Prefabs/Test", [&](const Assets::Builder& b) {
        ++loaded;
        // The callback receives a builder, not a finished object; calling it makes the object.
        EXPECT_NE(b(), nullptr);
    });
    assets.loadAsync("Prefabs/Missing", [&](const Assets::Builder&) { ++missing; });
    EXPECT_EQ(loaded, 0);  // never synchronous
    world.tick(0.001);
    EXPECT_EQ(loaded, 1);
    // A missing prefab produces no callback at all, so the test gives it three more frames in
    // which to arrive wrongly.
    world.advanceFrames(3);
    EXPECT_EQ(missing, 0);
    assets.unregisterPrefab("Prefabs/Test");
}

namespace {

// Only the update calls of one frame, in order.
std::vector<std::string> updatesOf(World& world, std::vector<std::string>& j) {
    j.clear();
    world.tick(0.001);
    std::vector<std::string> out;
    for (const auto& e : j) {
        // ".update" has 7 characters, and asking for more than 7 leaves room for a name:
        // "a.update" yields "a". The size test comes first because the subtraction would wrap
        // around on a shorter entry.
        if (e.size() > 7 && e.compare(e.size() - 7, 7, ".update") == 0) out.push_back(e.substr(0, e.size() - 7));
    }
    return out;
}

}  // namespace

// The frame keeps its list of active objects between frames; every change to the tree or to an
// active flag made between two frames shows in the next one, in tree order.
TEST(World, KeptActiveListFollowsEveryChangeBetweenFrames) {
    using Names = std::vector<std::string>;
    struct Step {
        const char* what;
        // The objects are passed in rather than captured, so each row only needs to say which of
        // the four it changes.
        std::function<void(Object& a, Object& b, Object& c, Object& d)> change;
        Names updates;
    };
    std::vector<std::string> j;
    World world;
    auto* a = world.instantiate<Probe>("a", &j);
    auto* b = a->addChild<Probe>("b", &j);
    auto* c = world.instantiate<Probe>("c", &j);
    auto* d = world.instantiate<Probe>("d", &j);
    world.tick(0.001);
    ASSERT_EQ(updatesOf(world, j), (Names{"a", "b", "c", "d"}));
    const std::size_t walksWhenSettled = world.activeListWalks();
    EXPECT_EQ(updatesOf(world, j), (Names{"a", "b", "c", "d"}));
    // The walk counter must stand still when nothing has changed; correct updates alone would not
    // show that the list was kept.
    EXPECT_EQ(world.activeListWalks(), walksWhenSettled) << "a quiet frame walks the tree again";

    // The steps build on one another: each expects the tree its predecessors left behind. Moving b
    // under d gives a, c, d, b, and putting d first then carries b along to give d, b, a, c.
    const std::vector<Step> steps = {
        {"child deactivated", [](Object&, Object& b, Object&, Object&) { b.setActive(false); }, {"a", "c", "d"}},
        {"child active again", [](Object&, Object& b, Object&, Object&) { b.setActive(true); }, {"a", "b", "c", "d"}},
        {"parent deactivated", [](Object& a, Object&, Object&, Object&) { a.setActive(false); }, {"c", "d"}},
        {"parent active again", [](Object& a, Object&, Object&, Object&) { a.setActive(true); }, {"a", "b", "c", "d"}},
        {"moved under another parent", [](Object&, Object& b, Object&, Object& d) { b.setParent(&d); },
         {"a", "c", "d", "b"}},
        {"sibling order changed", [](Object&, Object&, Object&, Object& d) { d.setAsFirstSibling(); },
         {"d", "b", "a", "c"}},
        {"destroyed", [](Object&, Object&, Object& c, Object&) { c.destroy(); }, {"d", "b", "a"}},
    };
    for (const Step& s : steps) {
        s.change(*a, *b, *c, *d);
        EXPECT_EQ(updatesOf(world, j), s.updates) << s.what;
    }
    // Built between frames: started and updated in the next one, after the objects before it.
    auto* e = b->addChild<Probe>("e", &j);
    j.clear();
    world.tick(0.001);
    // The start comes before all updates, while the update takes e's place in the tree, after its
    // parent b and before a.
    EXPECT_EQ(j, (Names{"e.start", "d.update", "b.update", "e.update", "a.update"}));
    e->destroy();
    // This frame frees the object; the one inside updatesOf() then shows that the kept list does
    // not still refer to it.
    world.tick(0.001);
    EXPECT_EQ(updatesOf(world, j), (Names{"d", "b", "a"})) << "a freed object stays out of the list";
}

// Changes made during a frame: an object destroyed or deactivated earlier in the frame is not called
// after the change; one created in the frame waits for the next; one deactivated by an earlier
// start() still starts once it is active again, and starts keep tree order.
TEST(World, ChangesDuringAFrameFollowTheFrameRules) {
    // A probe that can run test code from inside its own calls, after the call has been written to
    // the journal.
    struct Actor : Probe {
        std::function<void()> onUpdate, onStart;
        using Probe::Probe;
        void start() override {
            Probe::start();
            if (onStart) onStart();
        }
        void update() override {
            Probe::update();
            // The hook is emptied before it runs, so it fires in one frame only and the following
            // frames are undisturbed. The start hook is not emptied this way.
            if (onUpdate) std::exchange(onUpdate, nullptr)();
        }
    };
    using Names = std::vector<std::string>;
    std::vector<std::string> j;
    World world;
    auto* first = world.instantiate<Actor>("first", &j);
    auto* second = world.instantiate<Probe>("second", &j);
    auto* third = world.instantiate<Probe>("third", &j);
    world.tick(0.001);

    first->onUpdate = [&] { second->setActive(false); };
    // "first" precedes "second" in the tree, so the change takes effect before its turn comes in
    // the same frame.
    EXPECT_EQ(updatesOf(world, j), (Names{"first", "third"}));
    second->setActive(true);
    first->onUpdate = [&] { third->destroy(); };
    EXPECT_EQ(updatesOf(world, j), (Names{"first", "second"}));
    Probe* late = nullptr;
    first->onUpdate = [&] { late = world.instantiate<Probe>("late", &j); };
    EXPECT_EQ(updatesOf(world, j), (Names{"first", "second"}));
    // "late" was created during the previous frame's updates and had to sit that one out; now it
    // is called, last in tree order.
    EXPECT_EQ(updatesOf(world, j), (Names{"first", "second", "late"}));
    ASSERT_NE(late, nullptr);

    // Three new objects: the first one's start switches the second one off.
    auto* x = world.instantiate<Actor>("x", &j);
    auto* y = world.instantiate<Probe>("y", &j);
    world.instantiate<Probe>("z", &j);
    x->onStart = [&] { y->setActive(false); };
    j.clear();
    world.tick(0.001);
    // y is skipped because it went inactive before its start, and z behind it still starts. The
    // pending start of y is kept, not lost.
    EXPECT_EQ(j, (Names{"x.start", "y.disable", "z.start", "first.update", "second.update", "late.update",
                        "x.update", "z.update"}));
    x->onStart = nullptr;
    y->setActive(true);
    j.clear();
    world.tick(0.001);
    // Only y starts now, since x and z have had theirs, and its update falls between them in tree
    // order.
    EXPECT_EQ(j, (Names{"y.start", "first.update", "second.update", "late.update", "x.update",
                        "y.update", "z.update"}));
}

// A frame for one subtree: only its objects are called, while every tween and timer keeps running;
// the next whole frame calls everyone again.
TEST(World, FrameForOneSubtreeLeavesTheRestWaiting) {
    using Names = std::vector<std::string>;
    std::vector<std::string> j;
    World world;
    auto* table = world.instantiate<Probe>("table", &j);
    auto* game = world.instantiate<Probe>("game", &j);
    game->addChild<Probe>("piece", &j);
    world.tick(0.001);
    bool timerRan = false;
    // The timer belongs to "table", outside the subtree ticked next, and its 0.01 s falls within
    // that 0.02 s frame.
    Timer::after(table, 0.01, [&] { timerRan = true; });

    j.clear();
    world.tickOnly(game, 0.02);
    EXPECT_EQ(j, (Names{"game.physics", "piece.physics", "game.update", "piece.update"}));
    EXPECT_TRUE(timerRan) << "a timer of an object outside the subtree is held up";

    game->addChild<Probe>("late", &j);
    j.clear();
    world.tickOnly(game, 0.001);
    // An object added to the subtree starts in a subtree frame just as in a whole one.
    EXPECT_EQ(j, (Names{"late.start", "game.update", "piece.update", "late.update"}));
    // The probe left out before is called again, without a second start.
    EXPECT_EQ(updatesOf(world, j), (Names{"table", "game", "piece", "late"}));

    game->destroy();
    j.clear();
    // The pointer is still valid here because destroy() only marks the object. The frame makes no
    // update calls for the marked subtree but does carry out the destruction, children before
    // parent.
    world.tickOnly(game, 0.001);
    EXPECT_EQ(j, (Names{"piece.disable", "piece.destroy", "late.disable", "late.destroy", "game.disable",
                        "game.destroy"}));
    EXPECT_EQ(updatesOf(world, j), (Names{"table"}));
}

// A frame skips objects whose exact type has no update() of its own, never a game class built on one.
TEST(World, ClassesBuiltOnPicturesStillGetTheirFrameCalls) {
    struct Blinking : Image {
        int starts = 0, updates = 0, steps = 0;
        void start() override { ++starts; }
        void update() override { ++updates; }
        void physicsStep() override { ++steps; }
    };
    World world;
    auto* label = world.instantiate<Label>();
    auto* picture = label->addChild<Image>();
    // Nested below a plain label and a plain image, so skipping those two must not skip what hangs
    // beneath them.
    auto* blinking = picture->addChild<Blinking>();
    world.advanceFrames(3, 50.0);
    EXPECT_EQ(blinking->starts, 1);
    EXPECT_EQ(blinking->updates, 3);
    // At 50 frames per second each frame lasts 0.02 s, exactly one physics step, so three frames
    // give three steps.
    EXPECT_EQ(blinking->steps, 3);
    // Having no update() of its own does not keep an object from being started.
    EXPECT_TRUE(picture->hasStarted());
}
