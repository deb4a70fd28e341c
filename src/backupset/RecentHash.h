#pragma once

#include <QHash>

#include <utility>

// A hash that remembers where its two entries found last are kept. An item
// view asks its model for the same folder's rows once or twice per row at
// every layout; a large folder's layout then costs two comparisons a row
// instead of two hash look-ups. Every change of the hash forgets them, as
// a change may move the entries. Not copyable: a copy would share entries
// that the original remembers.
template <typename Key, typename T>
class RecentHash {
public:
    RecentHash() = default;
    RecentHash(const RecentHash &) = delete;
    RecentHash &operator=(const RecentHash &) = delete;

    // The value where the hash keeps it, null when absent; valid until the
    // next change of the hash.
    const T *find(const Key &key) const { return lookUp(key); }
    T *find(const Key &key) { return lookUp(key); }
    bool contains(const Key &key) const { return lookUp(key) != nullptr; }
    T value(const Key &key) const
    {
        const T *found = lookUp(key);
        return found ? *found : T();
    }

    T &operator[](const Key &key)
    {
        forgetRecent();
        return mHash[key];
    }
    T &insert(const Key &key, T value)
    {
        forgetRecent();
        return *mHash.insert(key, std::move(value));
    }
    bool remove(const Key &key)
    {
        forgetRecent();
        return mHash.remove(key);
    }
    T take(const Key &key)
    {
        forgetRecent();
        return mHash.take(key);
    }
    void clear()
    {
        forgetRecent();
        mHash.clear();
    }

private:
    struct Recent {
        Key key{};
        T *value = nullptr;
    };

    T *lookUp(const Key &key) const
    {
        if (mRecent[0].value && mRecent[0].key == key)
            return mRecent[0].value;
        if (mRecent[1].value && mRecent[1].key == key) {
            std::swap(mRecent[0], mRecent[1]);
            return mRecent[0].value;
        }
        const auto it = mHash.constFind(key);
        if (it == mHash.constEnd())
            return nullptr;
        mRecent[1] = mRecent[0];
        // The hash is never shared (no copies), so its entry is this object's own.
        mRecent[0] = Recent{key, const_cast<T *>(&it.value())};
        return mRecent[0].value;
    }

    void forgetRecent()
    {
        mRecent[0] = Recent();
        mRecent[1] = Recent();
    }

    QHash<Key, T> mHash;
    mutable Recent mRecent[2];
};
