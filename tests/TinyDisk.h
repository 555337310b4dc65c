#pragma once
// A full disk for tests: a 64 KB tmpfs mounted on a scratch folder and filled up. Mounting needs
// root; without it `full` is false and the test skips with a message.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

struct TinyDisk {
    std::filesystem::path dir;
    bool full = false;

    explicit TinyDisk(std::filesystem::path where) : dir(std::move(where)) {
        std::filesystem::create_directories(dir);
        if (::geteuid() != 0) return;
        if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + dir.string() + "' 2>/dev/null").c_str()) != 0) return;
        mounted_ = true;
    }
    // Fills what is left; files written before stay.
    void fill() {
        std::ofstream filler(dir / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
        full = mounted_;
    }
    ~TinyDisk() {
        if (mounted_) std::system(("umount '" + dir.string() + "' 2>/dev/null").c_str());
    }
    bool mounted() const { return mounted_; }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

private:
    bool mounted_ = false;
};
