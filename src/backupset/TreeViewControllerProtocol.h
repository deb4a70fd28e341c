#pragma once

// The owner of a file tree: it shows the tree, stores the set and redraws
// when told. Every operation is optional; the defaults do nothing.
class TreeViewControllerProtocol {
public:
    virtual ~TreeViewControllerProtocol() = default;
    virtual void saveHistoryDataToDisk() {}
    virtual void saveEmptyDataToDisk() {}
    // Answers whether the set file was written.
    virtual bool saveDataToDisk() { return false; }
    // The same save, its writes off the main thread where the owner can.
    virtual void saveDataToDiskInBackground() { saveDataToDisk(); }
    virtual void setmCancelOperation(bool cancel) { (void)cancel; }
    virtual void reloadData() {}
};

// An owner of a local disk tree: the home-folder rules apply to its tree.
class LocalTreeDelegate {
public:
    virtual ~LocalTreeDelegate() = default;
    virtual void isDummyNodePresent() {}
};

// A restore tree that writes its set on every toggle.
class SavesOnToggleDelegate {
public:
    virtual ~SavesOnToggleDelegate() = default;
};
