#pragma once

#include <memory>
#include <string>

#include "engine/core/Event.h"

namespace Tamble {
class Game;
}

namespace Tamble::save {

// Name of the event raised when an existing save file gives no record.
inline constexpr const char* kSaveFileLoadError = "SaveFileLoadError";

// Raised with the reason whenever an existing save file could not be used.
// The analytics service subscribes here.
engine::Event<const std::string&>& OnSaveFileLoadError();

// Writes the record to a temporary file beside `path`, syncs it, renames it
// over `path` and syncs the folder, so the old file stays whole on any
// failure. A failure is logged and returned, never thrown; a failed folder
// sync after the rename is a warning (the file was replaced). The first use
// of `path` in the process (write or load) removes temporaries that earlier
// processes left behind.
bool WriteSaveFile(const std::string& path, const Game& game);
// Same for bytes already encoded.
bool WriteFileDurably(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The game's save: the record is encoded here, and the file is written the same durable way on the
// background writer (engine/core/BackgroundWriter.h), so the caller never waits for the disk. False,
// logged, when the record cannot be encoded or the file's folder cannot be made. A write that fails
// later is logged by ReportSaveWrites.
bool QueueSaveFile(const std::string& path, const Game& game);
// Logs the finished background writes that failed or left their folder unsynced; true when one failed.
bool ReportSaveWrites();
// Waits until every queued save write is done, then reports them; true when one failed. Everything that
// reads, replaces or deletes a save file calls it first.
bool FinishSaveWrites();

// The record in the file, or none: no file, unreadable content, or a save of
// another version while Game::deleteOtherVersionSave is set. An unreadable
// file is moved to a backup beside it (see BackupPath) so the next save cannot
// overwrite it, and the failure is logged and raised as kSaveFileLoadError.
std::shared_ptr<Game> LoadSaveFile(const std::string& path);

bool SaveFileExists(const std::string& path);
void DeleteSaveFile(const std::string& path);

// Where an unreadable save is kept: path + ".unreadable", then ".unreadable.1"...
// the first name not taken; empty when all are taken (the loader then drops
// ".unreadable.1", moves the later ones down a name and keeps the file as the last).
// Other copies kept beside the save use the same names with their own suffix.
std::string BackupPath(const std::string& path, const std::string& suffix = ".unreadable");
// The first free backup name; when all are taken the oldest (the bare suffix) stays, the
// second oldest is dropped and the later ones move down a name, so the newest is kept too
// (`note` then says what was dropped). Empty when no name can be freed.
std::string FreeBackupName(const std::string& path, const std::string& suffix, std::string& note);

}  // namespace Tamble::save
