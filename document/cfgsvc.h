// Services of the configurations that the document calls. Declared here,
// defined in config/.
#pragma once
#include <iosfwd>

class QVConfig;
class QVRegTable;
class QVCompileOptions;
class UndoObjectBase;
class RWvostream;
class RWvistream;

// The configuration a registration table is; none for a table of its own.
QVConfig* ConfigOfTable(QVRegTable* table);
// QVConfig::NumberUnassignedIds and ::RenumberIds over a temporary table.
void ConfigNumberUnassignedIds(QVConfig* config, QVRegTable* table);
void ConfigRenumberIds(QVConfig* config, QVRegTable* table);
// QVConfig::AddUndo: the configuration owns the record from then on.
void ConfigAddUndo(QVConfig* config, UndoObjectBase* undo);

// QVCompileOptions: made from the profile's defaults, deleted, and written to
// or read from record 14.
QVCompileOptions* NewCompileOptions();
void DeleteCompileOptions(QVCompileOptions* options);
void SaveCompileOptions(RWvostream& stream, const QVCompileOptions& options);
void RestoreCompileOptions(RWvistream& stream, QVCompileOptions& options);

// QVConfig::SetValue, ::SetString, ::WatchId and ::UnwatchId: the value path
// of the controls. A null configuration does nothing.
void ConfigSetValue(QVConfig* config, unsigned long controlId, short value);
void ConfigSetString(QVConfig* config, unsigned long controlId, const char* text);
void ConfigWatchId(QVConfig* config, unsigned long controlId);
void ConfigUnwatchId(QVConfig* config, unsigned long controlId);
// Raises QVerror 268, changing nothing, when numbering the table's ids (and,
// with renumber, renumbering them) would carry algorithm ids past what a
// control id holds.
void ConfigCheckIdRoom(QVConfig* config, QVRegTable* table, bool renumber);
