#pragma once
// Files of one operation (a drop of images, a step of a build) that replace their targets in a
// gated folder together: each file is written whole
// and closed under a temporary name beside its target without waiting for the disk; finish()
// makes them all durable with one file-system sync and only then renames each over its target,
// every step relative to the gate's open folder. Temporaries that are never placed are removed
// and their targets keep every byte.
#include "site_manager/site_folder_gate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <vector>

class GatedReplacements {
public:
    // The gate must outlive the batch.
    explicit GatedReplacements(const SiteFolderGate& gate) : gate_(gate) {}
    ~GatedReplacements() { discard(); }
    GatedReplacements(const GatedReplacements&) = delete;
    GatedReplacements& operator=(const GatedReplacements&) = delete;

    const SiteFolderGate& gate() const { return gate_; }
    // Copies source to a temporary file for the target below the gate's folder. False when it
    // cannot be copied (or the target is a folder, which no file can replace).
    bool copy(const QString& source, const QString& target);
    // Writes data to a temporary file for the target (mode as FileReplacement takes it).
    bool write(const QByteArray& data, const QString& target, std::optional<mode_t> mode = {});
    // True when a file for the target waits to be placed.
    bool holds(const QString& target) const;

    // One sync, then every file goes to its target, then the folder is synced. The targets that
    // could not be replaced are returned as paths: all of them when the sync failed.
    QStringList finish();
    // Removes every waiting temporary; no target is touched.
    void discard();

private:
    struct Pending {
        QString temporary;
        QString target;
    };
    void add(const QString& temporary, const QString& target);

    const SiteFolderGate& gate_;
    std::vector<Pending> pending_;
};
