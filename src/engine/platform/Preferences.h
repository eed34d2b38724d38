#pragma once

#include <string>

namespace engine {

// The device's key-value store for small settings and progress (sound on/off, last bet, tutorial flags).
// Each key holds one value, an int or a string; the latest write decides its type, so setString on a
// key that held an int replaces the int. Reading a key as the other type returns the default, as does
// reading a missing key. Game-thread only.
class Preferences {
  public:
    virtual ~Preferences() = default;

    virtual int getInt(const std::string& key, int defaultValue = 0) = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual std::string getString(const std::string& key, const std::string& defaultValue = "") = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual bool hasKey(const std::string& key) = 0;
    virtual void deleteKey(const std::string& key) = 0;
    virtual void deleteAll() = 0;
    // Writes are already kept when the setter returns; this only asks the backend to tidy up and
    // push what it holds towards stable storage (called when the app is paused or quits).
    virtual void save() = 0;

    // Groups writes so that they reach the device together or not at all: everything set or deleted
    // between beginTransaction() and the matching commitTransaction() is one commit of the store, so a
    // process killed in between leaves none of it behind. Reads see the new values at once. Nestable:
    // only the outermost commit writes, which lets a setter that saves on its own (the profile's) fold
    // into a larger change (a credit with its ledger entry). There is no rollback: a commit that fails
    // is logged and the values stay in memory for this run, like a failed single write. The default is
    // for stores whose writes are in memory only.
    virtual void beginTransaction() {}
    virtual void commitTransaction() {}
    // True between the outermost begin and its commit.
    virtual bool inTransaction() const { return false; }

    // Begins on construction and commits when the scope ends. A null store (none installed) is a
    // no-op, so callers need not check.
    class Transaction {
      public:
        explicit Transaction(Preferences* preferences = instance());
        ~Transaction();
        // Commits now instead of at the end of the scope; later calls do nothing.
        void commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

      private:
        Preferences* _preferences;
    };

    // The store the game uses; nullptr until the app or a test installs one. Non-owning.
    static Preferences* instance();
    static void setInstance(Preferences* preferences);

    // Installs a store for the lifetime of a scope and puts the previous one back (tests).
    class ScopedInstance {
      public:
        explicit ScopedInstance(Preferences* preferences);
        ~ScopedInstance();
        ScopedInstance(const ScopedInstance&) = delete;
        ScopedInstance& operator=(const ScopedInstance&) = delete;

      private:
        Preferences* _previous;
    };
};

}  // namespace engine
