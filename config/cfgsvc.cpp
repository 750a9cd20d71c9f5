// The configuration services the document calls (declared in document/cfgsvc.h).
#include "document/cfgsvc.h"
#include "config/cfgopts.h"
#include "config/config.h"
#include "document/undo.h"

// Null when the table is null or is not a configuration; the functions below accept that null and
// do nothing.
QVConfig* ConfigOfTable(QVRegTable* table) { return dynamic_cast<QVConfig*>(table); }

void ConfigNumberUnassignedIds(QVConfig* config, QVRegTable* table)
{
    if (config) config->NumberUnassignedIds(table);
}

void ConfigRenumberIds(QVConfig* config, QVRegTable* table)
{
    if (config) config->RenumberIds(table);
}

// Takes over the undo object: without a configuration nobody would keep it, so it is deleted here
// and the caller must not touch it afterwards.
void ConfigAddUndo(QVConfig* config, UndoObjectBase* undo)
{
    if (config) config->AddUndo(undo);
    else delete undo;
}

// Creation and deletion are paired here, so options made by this function go back through
// DeleteCompileOptions.
QVCompileOptions* NewCompileOptions() { return new QVCompileOptions; }
void DeleteCompileOptions(QVCompileOptions* options) { delete options; }

void SaveCompileOptions(RWvostream& stream, const QVCompileOptions& options)
{
    QVCompileOptions::Save(stream, options);
}

void RestoreCompileOptions(RWvistream& stream, QVCompileOptions& options)
{
    QVCompileOptions::Restore(stream, options);
}

void ConfigSetValue(QVConfig* config, unsigned long controlId, short value)
{
    if (config) config->SetValue(controlId, value);
}

void ConfigSetString(QVConfig* config, unsigned long controlId, const char* text)
{
    if (config) config->SetString(controlId, text);
}

void ConfigWatchId(QVConfig* config, unsigned long controlId)
{
    if (config) config->WatchId(controlId);
}

void ConfigUnwatchId(QVConfig* config, unsigned long controlId)
{
    if (config) config->UnwatchId(controlId);
}

// Unlike the numbering functions above, this one also tests the table and skips the check when
// either pointer is null.
void ConfigCheckIdRoom(QVConfig* config, QVRegTable* table, bool renumber)
{
    if (config && table) config->CheckIdRoom(table, renumber);
}
