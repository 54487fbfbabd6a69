// The one reader of a directory for the programs that stay open on it (the window, the web
// view). Years of logs take seconds to read, and the day being recorded is what a user opens
// them for: so the running log and the newest dated logs are read first, into a history of
// their own that is shown meanwhile; then every log, into the history that is kept; then that
// one follows what the logs gain. Each stage is handed to the user as it ends.
#pragma once

#include "history.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tazel {

class History_Reader {
public:
    // What the reader tells, from the thread that calls Read.
    class User {
    public:
        virtual ~User() = default;
        // The first look: the running log and the newest dated logs, read. Its days are
        // whole but its oldest (Whole_Days); it is the user's to keep until the whole read
        // ends. Not told when the directory cannot be listed: the whole read says why.
        virtual void First_Look(std::shared_ptr<const History> look) = 0;
        // The whole read ended: Whole() holds every log, or as much as could be read, and
        // `error` says why not.
        virtual void Whole_Read(const Refresh_Result& result, const std::string& error) = 0;
        // Every reading into Whole() (the whole read and each follow) goes through here: a
        // user whose other threads read Whole() holds them off meanwhile.
        virtual Refresh_Result Refresh(History& whole) { return whole.Refresh(); }
    };

    History_Reader(std::filesystem::path dir, User& user);

    const std::filesystem::path& Dir() const { return whole_->Dir(); }
    // The history every log is read into and followed in: not to be read while Read runs on
    // another thread, unless the user's Refresh holds that thread off.
    const std::shared_ptr<History>& Whole() const { return whole_; }
    // The first call reads the first look and then every log, each handed over as it ends;
    // each later call reads what the logs gained since the one before. Throws
    // std::system_error when the directory cannot be listed (after telling Whole_Read, on the
    // first call).
    Refresh_Result Read();

    // The running log and the two dated logs before it: the day being recorded whole, with the
    // events that ran into it, and the day before to go back to.
    static constexpr size_t Dated_Logs_First = 3;

private:
    User& user_;
    std::shared_ptr<History> whole_;
    bool started_ = false;
};

} // namespace tazel
