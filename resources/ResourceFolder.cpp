// Seeds "\VornZN\" from the resources shipped beside the program (or from the source tree).
#include <climits>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include "platform/Files.h"
#include "resources/ResourceFolder.h"

namespace fs = std::filesystem;

namespace {
bool Fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

std::string ShippedResourceFolder()
{
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = program.parent_path() / "resources" / "VornZN";
        if (fs::is_directory(beside, ec))
            return beside.string();
    }
    return PUMP_RESOURCE_SOURCE_DIR;
}
}  // namespace

bool SeedResourceFolderFrom(const std::string& sourceDir, const std::string& targetDir, std::string* error)
{
    std::error_code ec;
    if (fs::is_directory(targetDir, ec))
        return true;
    if (fs::exists(fs::symlink_status(targetDir, ec)))
        return Fail(error, "resource folder " + targetDir + " exists and is not a folder");
    if (!fs::is_directory(sourceDir, ec))
        return Fail(error, "resource folder " + sourceDir + " is missing");
    // Copied beside the target and renamed at the end, so that a run cut short never leaves a
    // half-filled folder that a later start would take as seeded.
    fs::path partial = targetDir + ".seeding";
    fs::remove_all(partial, ec);
    fs::copy(sourceDir, partial, fs::copy_options::recursive, ec);
    if (!ec)
        fs::rename(partial, targetDir, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        return Fail(error, "seeding " + targetDir + " from " + sourceDir + ": " + ec.message());
    }
    return true;
}

bool SeedResourceFolder(std::string* error)
{
    return SeedResourceFolderFrom(ShippedResourceFolder(), GetDeviceRoot() + "/VornZN", error);
}
