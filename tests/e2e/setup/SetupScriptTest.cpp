// scripts/setup.sh against a package database played by the test: a dpkg-query, dpkg, apt-get and
// sudo of its own first on PATH, so that nothing is installed and the host's state does not count.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "tests/support/E2e.h"

namespace {

using testsupport::ReadTextFile;
using testsupport::TempDir;

// dpkg-query -W -f=FORMAT PACKAGE...: one line per copy of each package that the database file
// ($FAKE_DPKG_DB, lines "NAME ARCH STATUS", NAME "*" for every package not named) lists, the
// format's fields filled in; a package it does not list is "not found", as dpkg-query has it.
const char* kFakeDpkgQuery = R"sh(#!/usr/bin/env bash
format=""; names=()
for argument in "$@"; do
  case "$argument" in
    -W|--show) ;;
    -f=*|--showformat=*) format="${argument#*=}" ;;
    *) names+=("$argument") ;;
  esac
done
status=0
for name in "${names[@]}"; do
  lines="$(awk -v n="$name" '$1 == n' "$FAKE_DPKG_DB")"
  [ -n "$lines" ] || lines="$(awk '$1 == "*"' "$FAKE_DPKG_DB")"
  if [ -z "$lines" ]; then echo "dpkg-query: no packages found matching $name" >&2; status=1; continue; fi
  while read -r _ arch abbrev; do
    case "$abbrev" in ii) long="install ok installed" ;; rc) long="deinstall ok config-files" ;; *) long="unknown ok not-installed" ;; esac
    line="${format//'${Package}'/$name}"
    line="${line//'${binary:Package}'/$name:$arch}"
    line="${line//'${Architecture}'/$arch}"
    line="${line//'${db:Status-Abbrev}'/$abbrev }"
    line="${line//'${Status}'/$long}"
    printf '%b' "$line"
  done <<< "$lines"
done
exit $status
)sh";

const char* kFakeDpkg = R"sh(#!/usr/bin/env bash
case "$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) echo arm64 ;;
  *) exit 2 ;;
esac
)sh";

// Every call is noted; nothing is installed.
const char* kFakeAptGet = R"sh(#!/usr/bin/env bash
echo "apt-get $*" >> "$FAKE_APT_LOG"
)sh";

const char* kFakeSudo = R"sh(#!/usr/bin/env bash
exec "$@"
)sh";

void WriteProgram(const std::string& path, const char* text)
{
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

struct SetupRun {
    int status = -1;
    std::string out;
    std::string aptCalls;
};

// Runs the shell command with the fake tools first on PATH and database as the package database.
SetupRun RunWithPackages(const TempDir& dir, const std::string& database, const std::string& script)
{
    const std::string bin = dir.Join("bin");
    ::mkdir(bin.c_str(), 0755);
    WriteProgram(bin + "/dpkg-query", kFakeDpkgQuery);
    WriteProgram(bin + "/dpkg", kFakeDpkg);
    WriteProgram(bin + "/apt-get", kFakeAptGet);
    WriteProgram(bin + "/sudo", kFakeSudo);
    std::ofstream(dir.Join("dpkg.db")) << database;
    const std::string command = "PATH='" + bin + "':\"$PATH\" FAKE_DPKG_DB='" + dir.Join("dpkg.db") +
                                "' FAKE_APT_LOG='" + dir.Join("apt.log") + "' bash -c '" + script + "' > '" +
                                dir.Join("out.txt") + "' 2>&1";
    SetupRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadTextFile(dir.Join("out.txt"));
    run.aptCalls = ReadTextFile(dir.Join("apt.log"));
    return run;
}

SetupRun RunSetup(const TempDir& dir, const std::string& database)
{
    return RunWithPackages(dir, database, "exec " PUMP_SOURCE_DIR "/scripts/setup.sh");
}

// A host that keeps a second architecture lists each library twice; every package is there.
TEST(SetupScript, EveryPackageListedOncePerArchitectureCountsAsInstalled)
{
    TempDir dir("setup");
    const SetupRun run = RunSetup(dir, "* amd64 ii\n* arm64 ii\nfonts-dejavu-core all ii\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("setup: all "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" packages are installed"), std::string::npos) << run.out;
    EXPECT_EQ(run.aptCalls, "") << run.out;
}

// What counts is a native or architecture-independent copy that is installed.
TEST(SetupScript, InstallsOnlyPackagesWithoutAnInstalledNativeCopy)
{
    struct Case {
        const char* name;
        const char* database;
        const char* missing;  // the install line's packages
    } cases[] = {
        {"only the other architecture's copy", "* amd64 ii\nlibsqlite3-dev arm64 ii\n", "libsqlite3-dev"},
        {"removed, its configuration kept", "* amd64 ii\n* arm64 ii\nsqlite3 amd64 rc\nsqlite3 arm64 ii\n", "sqlite3"},
        {"never installed", "* amd64 ii\nsocat amd64 un\n", "socat"},
        {"unknown to the database", "cmake amd64 ii\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("setup");
        const SetupRun run = RunSetup(dir, c.database);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("packages are installed"), std::string::npos) << run.out;
        EXPECT_EQ(run.aptCalls.rfind("apt-get update\napt-get install -y --no-install-recommends ", 0), 0u)
            << run.aptCalls;
        if (c.missing) {
            EXPECT_NE(run.out.find(std::string("setup: installing ") + c.missing + "\n"), std::string::npos) << run.out;
            EXPECT_NE(run.aptCalls.find(std::string("--no-install-recommends ") + c.missing + "\n"), std::string::npos)
                << run.aptCalls;
        } else {
            // Everything but cmake.
            EXPECT_EQ(run.aptCalls.find(" cmake "), std::string::npos) << run.aptCalls;
            EXPECT_NE(run.aptCalls.find(" make "), std::string::npos) << run.aptCalls;
            EXPECT_NE(run.aptCalls.find(" socat\n"), std::string::npos) << run.aptCalls;
        }
    }
}

// The cross build asks for another architecture's copies by NAME:ARCH, and apt's options go
// through.
TEST(SetupScript, AnotherArchitecturesCopyIsAskedForByName)
{
    const std::string script = "source " PUMP_SOURCE_DIR "/scripts/packages.sh && install_missing cross "
                               "--no-remove libsqlite3-dev:arm64 cmake fonts-dejavu-core";
    {
        TempDir dir("setup");
        const SetupRun run =
            RunWithPackages(dir, "libsqlite3-dev amd64 ii\ncmake amd64 ii\nfonts-dejavu-core all ii\n", script);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("cross: installing libsqlite3-dev:arm64\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.aptCalls,
                  "apt-get update\napt-get install -y --no-install-recommends --no-remove libsqlite3-dev:arm64\n");
    }
    {
        TempDir dir("setup");
        const SetupRun run = RunWithPackages(
            dir, "libsqlite3-dev amd64 ii\nlibsqlite3-dev arm64 ii\ncmake amd64 ii\nfonts-dejavu-core all ii\n", script);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out, "cross: all 3 packages are installed\n");
        EXPECT_EQ(run.aptCalls, "");
    }
}

}  // namespace
