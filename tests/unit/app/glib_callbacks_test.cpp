// The guards of common/glib_callbacks.h: whichever of owner and callback
// source goes first, no callback reaches a dead owner and what the callback
// owned is freed.
#include <gtest/gtest.h>

#include <memory>

#include "common/glib_callbacks.h"

namespace tembrix {
namespace {

void drainMainContext() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

// Stands for an object of the shell: counts what reaches it.
struct Owner {
  static void onCancelled(GCancellable*, gpointer self) { ++static_cast<Owner*>(self)->calls; }
  int calls = 0;
  SignalConnection connection;
  SourceId source;
  Cancellable calls_;
};

// A GObject with a signal of its own: GCancellable's "cancelled".
GObjectPtr<GCancellable> emitter() { return adopt(g_cancellable_new()); }

TEST(SignalGuard, AnOwnerThatGoesFirstTakesItsHandlerWithIt) {
  auto instance = emitter();
  auto owner = std::make_unique<Owner>();
  owner->connection = connectSignal(instance.get(), "cancelled", G_CALLBACK(&Owner::onCancelled), owner.get());
  // Another owner's handler on the same object stays.
  Owner other;
  SignalConnection kept = connectSignal(instance.get(), "cancelled", G_CALLBACK(&Owner::onCancelled), &other);
  owner.reset();
  g_cancellable_cancel(instance.get());
  EXPECT_EQ(other.calls, 1);
}

TEST(SignalGuard, AnInstanceThatDiesFirstLeavesTheGuardEmpty) {
  Owner owner;
  auto instance = emitter();
  owner.connection = connectSignal(instance.get(), "cancelled", G_CALLBACK(&Owner::onCancelled), &owner);
  g_cancellable_cancel(instance.get());
  EXPECT_EQ(owner.calls, 1);
  instance.reset();  // finalized while the owner still holds the connection
  owner.connection.disconnect();  // no warning, no touch of the dead instance
  SUCCEED();
}

TEST(SignalGuard, DataTheHandlerOwnsIsFreedWithIt) {
  auto instance = emitter();
  auto data = std::make_shared<int>(0);
  {
    SignalConnection connection = connectSignal(
        instance.get(), "cancelled", G_CALLBACK(+[](GCancellable*, gpointer counter) {
          ++**static_cast<std::shared_ptr<int>*>(counter);
        }),
        new std::shared_ptr<int>(data), +[](gpointer counter, GClosure*) { delete static_cast<std::shared_ptr<int>*>(counter); });
    EXPECT_EQ(data.use_count(), 2);
  }
  EXPECT_EQ(data.use_count(), 1);
  g_cancellable_cancel(instance.get());
  EXPECT_EQ(*data, 0);
}

TEST(SourceGuard, ASourceIsRemovedWhenItsOwnerDies) {
  auto held = std::make_shared<int>(0);
  auto owner = std::make_unique<Owner>();
  owner->source.reset(addIdle([held, self = owner.get()] {
    ++*held;
    ++self->calls;
    return G_SOURCE_CONTINUE;
  }));
  EXPECT_EQ(held.use_count(), 2);
  owner.reset();
  drainMainContext();
  EXPECT_EQ(*held, 0);
  EXPECT_EQ(held.use_count(), 1);  // the callable went with the source
}

TEST(SourceGuard, ASourceThatEndsItselfIsForgottenAndFreed) {
  auto held = std::make_shared<int>(0);
  auto owner = std::make_unique<Owner>();
  owner->source.reset(addTimeout(std::chrono::milliseconds(0), [held, self = owner.get()] {
    self->source.forget();
    ++*held;
    return G_SOURCE_REMOVE;
  }));
  while (*held == 0) g_main_context_iteration(nullptr, TRUE);
  drainMainContext();
  EXPECT_EQ(*held, 1);
  EXPECT_FALSE(owner->source);
  EXPECT_EQ(held.use_count(), 1);
  owner.reset();  // removes nothing: GLib would warn of an unknown source id
}

TEST(CancellableGuard, AReplyAfterItsOwnerDiedSeesTheCancellation) {
  struct Seen {
    bool replied = false;
    bool cancelled = false;
  } seen;
  auto owner = std::make_unique<Owner>();
  // The reply is handed over on a later iteration, as GIO's replies are.
  GTask* task = g_task_new(nullptr, owner->calls_.get(), +[](GObject*, GAsyncResult* result, gpointer data) {
    auto* seen = static_cast<Seen*>(data);
    GError* error = nullptr;
    g_task_propagate_boolean(G_TASK(result), &error);
    seen->replied = true;
    seen->cancelled = Cancellable::cancelled(error);
    if (error) g_error_free(error);
  }, &seen);
  g_task_return_boolean(task, TRUE);
  g_object_unref(task);
  owner.reset();
  drainMainContext();
  EXPECT_TRUE(seen.replied);
  EXPECT_TRUE(seen.cancelled);
}

TEST(CancellableGuard, CallsAfterCancelAllRunOn) {
  Cancellable calls;
  GCancellable* before = calls.get();
  g_object_ref(before);
  calls.cancelAll();
  EXPECT_TRUE(g_cancellable_is_cancelled(before));
  EXPECT_FALSE(g_cancellable_is_cancelled(calls.get()));
  g_object_unref(before);
}

}  // namespace
}  // namespace tembrix
