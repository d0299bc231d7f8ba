/*
 * Stages files under temporary names through the gate and places them over their targets in one
 * pass. copy() and write() each make a temporary and record it in pending_, which holds at most
 * one entry per target. finish() syncs once, renames each entry and clears the list. discard(),
 * which the destructor also calls, removes whatever is still pending.
 */
#include "site_manager/gated_replacements.h"

#include <sys/stat.h>

bool GatedReplacements::copy(const QString& source, const QString& target) {
    if (gate_.holdsFolder(target)) return false;  // no rename puts a file where a folder is
    const QString temporary = gate_.copyToTemporary(source, target);
    if (temporary.isEmpty()) return false;
    add(temporary, target);
    return true;
}

bool GatedReplacements::write(const QByteArray& data, const QString& target, std::optional<mode_t> mode) {
    if (gate_.holdsFolder(target)) return false;
    const QString temporary = gate_.writeTemporary(data, target, mode);
    if (temporary.isEmpty()) return false;
    add(temporary, target);
    return true;
}

void GatedReplacements::add(const QString& temporary, const QString& target) {
    // A later file for the same target replaces the earlier one.
    for (Pending& p : pending_) {
        if (p.target == target) {
            // The earlier temporary is removed at once, so only the newest file for a target is
            // ever renamed over it.
            gate_.removeFile(p.temporary);
            p.temporary = temporary;
            return;
        }
    }
    pending_.push_back(Pending{temporary, target});
}

bool GatedReplacements::holds(const QString& target) const {
    for (const Pending& p : pending_)
        if (p.target == target) return true;
    return false;
}

QStringList GatedReplacements::finish() {
    QStringList failed;
    if (pending_.empty()) return failed;
    // When the sync fails, no rename is tried: every temporary is removed and every target is
    // reported, so three pending files give three failed paths.
    const bool synced = gate_.syncFileSystem();
    for (const Pending& p : pending_) {
        if (!synced || !gate_.rename(p.temporary, p.target)) {
            gate_.removeFile(p.temporary);
            failed << gate_.pathOf(p.target);
        }
    }
    pending_.clear();
    gate_.syncFolder();  // renames made durable (those below it are the file system's to keep)
    return failed;
}

void GatedReplacements::discard() {
    for (const Pending& p : pending_) gate_.removeFile(p.temporary);
    pending_.clear();
}
