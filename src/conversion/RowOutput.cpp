#include "conversion/RowOutput.h"

#include "conversion/RowVerdict.h"
#include "storage/Errors.h"

namespace {

bool EmptyFile(const IFileSystem& fs, const std::string& path) {
    try {
        return fs.FileExists(path) && fs.FileSize(path) == 0;
    } catch (const FileError&) {
        return false;
    }
}

// Removes the row's output when it is still the empty file its build made.
bool RemoveIfStillEmpty(const TConversionRow& row, TCommonLib& lib) {
    if (!row.OutputReserved || !EmptyFile(lib.FileSystem(), row.OutputFile)) return false;
    if (lib.FileSystem().RemoveFile(row.OutputFile)) lib.OutputNames().Release(row.OutputFile);
    return true;
}

void TakeRuleName(TConversionRow& row, const std::string& wanted, TCommonLib& lib) {
    const TOutputNames::TName name = lib.OutputNames().Reserve(wanted);
    row.OutputFile = name.Path;
    row.OutputReserved = name.Created;
}

}  // namespace

void NameRowOutput(TConversionRow& row, TIfOutputExists choice, TCommonLib& lib) {
    const TConvertParameterStruct& p = row.Param;
    const std::string wanted = p.OutputFolder + p.OutputName + p.OutputExt;
    IFileSystem& fs = lib.FileSystem();
    TOutputNames& names = lib.OutputNames();
    if (choice == TIfOutputExists::AddNumber) {
        TakeRuleName(row, wanted, lib);
        return;
    }
    if (names.ReserveExactly(wanted)) {
        row.OutputFile = wanted;
        row.OutputReserved = true;
        return;
    }
    if (names.Claimed(wanted)) {
        // An earlier row of this batch writes there: no old output to skip or replace.
        TakeRuleName(row, wanted, lib);
        return;
    }
    if (!fs.Exists(wanted)) {
        // The folder would not take the file: the encoder meets that as it always did.
        row.OutputFile = wanted;
        return;
    }
    if (fs.DirectoryExists(wanted) || (!row.Source.empty() && fs.SameFile(wanted, row.Source))) {
        TakeRuleName(row, wanted, lib);
        return;
    }
    if (choice == TIfOutputExists::Skip) {
        row.OutputFile = wanted;
        row.Skipped = true;
        return;
    }
    TakeRuleName(row, p.OutputFolder + "." + p.OutputName + kReplacingMark + p.OutputExt, lib);
    row.ReplaceTarget = wanted;
    names.Claim(wanted);
}

bool OutputWritten(const TConversionRow& row, const IFileSystem& fs) {
    if (row.OutputFile.empty() || !fs.FileExists(row.OutputFile)) return false;
    return !row.OutputReserved || !EmptyFile(fs, row.OutputFile);
}

TSettledOutput SettleRowOutput(const TConversionRow& row, TRowEnd end, TCommonLib& lib) {
    IFileSystem& fs = lib.FileSystem();
    TOutputNames& names = lib.OutputNames();
    TSettledOutput settled;
    if (row.Skipped) {
        settled.Output = row.OutputFile;
        return settled;
    }
    if (row.OutputFile.empty()) return settled;
    switch (end) {
        case TRowEnd::Converted:
            settled.Output = row.OutputFile;
            if (row.ReplaceTarget.empty()) return settled;
            try {
                fs.RenameFile(row.OutputFile, row.ReplaceTarget);
                names.Release(row.OutputFile);
                settled.Output = row.ReplaceTarget;
            } catch (const FileError& error) {
                settled.Failure = std::string("the new output could not replace the old one: ") + error.what();
                settled.Output.clear();
                if (fs.RemoveFile(row.OutputFile)) names.Release(row.OutputFile);
            }
            return settled;
        case TRowEnd::Failed:
            if (!row.ReplaceTarget.empty()) {
                if (fs.RemoveFile(row.OutputFile)) names.Release(row.OutputFile);
                return settled;
            }
            if (!RemoveIfStillEmpty(row, lib) && fs.FileExists(row.OutputFile)) settled.Output = row.OutputFile;
            return settled;
        case TRowEnd::Stopped: {
            if (RemoveIfStillEmpty(row, lib) || !fs.FileExists(row.OutputFile)) return settled;
            settled.Output = row.OutputFile;
            const TConvertParameterStruct& p = row.Param;
            const TOutputNames::TName partial =
                names.Reserve(p.OutputFolder + p.OutputName + kPartialMark + p.OutputExt);
            if (!partial.Created) return settled;
            try {
                fs.RenameFile(row.OutputFile, partial.Path);
                names.Release(row.OutputFile);
                settled.Output = partial.Path;
            } catch (const FileError&) {
                // Kept under its own name rather than lost.
                if (fs.RemoveFile(partial.Path)) names.Release(partial.Path);
            }
            return settled;
        }
        case TRowEnd::NotRun:
            RemoveIfStillEmpty(row, lib);
            return settled;
    }
    return settled;
}

void SettleRow(TRowResult& result, TCommonLib& lib) {
    TRowEnd end = TRowEnd::NotRun;
    switch (result.State) {
        case TRowState::Converted: end = TRowEnd::Converted; break;
        case TRowState::Failed: end = TRowEnd::Failed; break;
        case TRowState::Stopped: end = TRowEnd::Stopped; break;
        case TRowState::Skipped:
        case TRowState::NotSubmitted: end = TRowEnd::NotRun; break;
        default: return;
    }
    const TSettledOutput settled = SettleRowOutput(result.Row, end, lib);
    result.Row.OutputFile = settled.Output;
    if (!settled.Failure.empty()) {
        result.State = TRowState::Failed;
        result.Reason = settled.Failure;
        LogRunFailure(lib.AppFunc(), result.Row, result.Reason);
    }
}
