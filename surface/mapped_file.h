// A stretch of a data file mapped for reading, and what becomes of a reader whose file is cut
// short under it.
#pragma once

#include <cstddef>
#include <string>

// Maps [offset, offset + size) of the open file `fd` (the offset need not be a page's start).
// Reading mapped bytes that another program has meanwhile cut from the file would raise SIGBUS
// and kill the process with a bus error; while a mapping lasts, that fault ends the process
// instead with one line on standard error, "<program>: <name>: the file was cut short while it
// was read", its temporary outputs removed, and exit status 2. Any other SIGBUS goes on to the
// handler that was there before.
class MappedFile {
public:
    MappedFile(int fd, size_t offset, size_t size, const std::string& name);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // False when the system refused the mapping (data() is then null).
    bool mapped() const { return data_ != nullptr; }
    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    // Gives back the whole pages within data()[from, to), read and not needed again.
    void release(size_t from, size_t to) const;

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    unsigned char* base_ = nullptr;  // the mapping itself, from a page's start
    size_t baseSize_ = 0;
    int slot_ = -1;
};
