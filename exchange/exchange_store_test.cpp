#include "exchange_files.h"
#include "exchange_store.h"
#include "testing/temp_dir.h"
#include "text_lines.h"

#include <gtest/gtest.h>

namespace tazel {
namespace {

using testing::Temp_Dir;

std::string Read_Error(Exchange_Store& store) {
    std::vector<std::string> lines;
    try {
        store.Read_Web_Lines(lines);
    } catch (const std::system_error& e) {
        return e.what();
    }
    return "read " + std::to_string(lines.size()) + " lines";
}

// The tick must not tell memory from disk: the same lines, the same failure, and the directory
// left as the disk's ticks leave it.
TEST(Exchange_Store, MemoryActsAsTheFilesDo) {
    for (const char* bytes : {"", "ERASED\r\n", "a\r\nb\rc\nd", "\r\n\r\n", "x\r"}) {
        Temp_Dir disk_dir;
        Temp_Dir memory_dir;
        disk_dir.Write(Web_File_Name, bytes);
        Disk_Exchange disk(disk_dir.Path());
        Memory_Exchange memory(memory_dir.Path());
        memory.Set_Web_Bytes(std::string(bytes));
        // What a read replaces: a list from the tick before, longer or shorter than the new.
        std::vector<std::string> from_disk{"old", "old line two"};
        std::vector<std::string> from_memory{"old", "old line two"};
        disk.Read_Web_Lines(from_disk);
        memory.Read_Web_Lines(from_memory);
        EXPECT_EQ(from_memory, from_disk) << bytes;

        disk.Write_Url("http://u/");
        memory.Write_Url("http://u/");
        disk.Erase_Web();
        memory.Erase_Web();
        memory.Write_To_Disk();
        for (auto name : {Url_File_Name, Web_File_Name})
            EXPECT_EQ(memory_dir.Read(name), disk_dir.Read(name)) << name;
    }

    Temp_Dir disk_dir;
    Temp_Dir memory_dir;
    Disk_Exchange disk(disk_dir.Path());
    Memory_Exchange memory(memory_dir.Path());
    EXPECT_EQ(Read_Error(memory), Read_Error(disk));
    EXPECT_EQ(Read_Error(disk), "cannot open 'Tazel_Morvish_2.txt': No such file or directory");
}

// A replay in a directory a monitor used starts from the web file it finds there.
TEST(Exchange_Store, MemoryStartsFromTheDirectory) {
    Temp_Dir dir;
    dir.Write(Web_File_Name, "ERASED\r\n");
    Memory_Exchange memory(dir.Path());
    std::vector<std::string> lines;
    memory.Read_Web_Lines(lines);
    EXPECT_EQ(lines, std::vector<std::string>{"ERASED"});
    memory.Set_Web_Bytes(std::nullopt);
    memory.Write_To_Disk();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / Web_File_Name));
}

} // namespace
} // namespace tazel
