#include "replay.h"

#include "exchange_files.h"
#include "run_summary.h"
#include "text_lines.h"
#include "tick_runner.h"
#include "work_dir_lock.h"

#include <memory>
#include <ostream>
#include <system_error>

namespace tazel::replay {

void Prepare_Web_File(const Options& options, std::string_view file, Memory_Exchange& exchange) {
    if (file == Keep_Word)
        return;
    if (file == Missing_Word) {
        exchange.Set_Web_Bytes(std::nullopt);
        return;
    }
    std::string bytes = Read_File_Bytes(std::filesystem::path(file));
    exchange.Set_Web_Bytes(options.Raw ? std::move(bytes)
                                       : Fetched_Web_File_Bytes(options.Url, bytes));
}

int Run(const Options& options, std::ostream& out, std::ostream& err) {
    // The same files as a monitor's, so the same rule: one writer per directory.
    std::string why;
    const auto lock = Work_Dir_Lock::Take(options.Work_Dir, why);
    if (!lock) {
        err << "Tazel_Morvish_Replay: " << why << '\n';
        return 4;
    }
    Monitor m(options.Work_Dir, [] {}); // the fetcher is the one step left out
    // No fetcher reads the URL file and the page comes from FILE, so the two exchange files
    // stay in memory until the end.
    auto memory = std::make_unique<Memory_Exchange>(options.Work_Dir);
    Memory_Exchange& exchange = *memory;
    m.Exchange = std::move(memory);
    m.Log.Set_Sync(options.Sync);
    m.Form.Morvish_URL_Textbox.Text = options.Url;
    m.Form.SUCCESS_Textbox.Text = options.Count;
    m.Form.View_Option = options.View;

    Tick_Runner runner(m);
    Run_Summary summary;
    runner.Listen([&](const Tick_Outcome& tick, const std::vector<Notice_Change>&) {
        summary.After_Tick(tick);
    });
    Tick_Line_Writer writer(options.Lines);
    std::string line; // kept from tick to tick, so a long line's room is found once
    if (options.Lines != Tick_Lines::None) {
        runner.Listen([&](const Tick_Outcome& tick, const std::vector<Notice_Change>&) {
            line.clear();
            writer.Append(line, m, static_cast<int>(tick.Tick), tick.Stopped);
            // One write a line, and at once: a reader sees each tick as it ends.
            out.write(line.data(), static_cast<std::streamsize>(line.size()));
            out.flush();
        });
    }
    // The notices and the stop go to the standard error, as the monitor's do.
    runner.Listen([&](const Tick_Outcome& tick, const std::vector<Notice_Change>& notices) {
        for (const auto& change : notices)
            err << "Tazel_Morvish_Replay: tick " << tick.Tick << ": " << change.Text << '\n';
        if (tick.Stopped)
            err << "Tazel_Morvish_Replay: tick " << tick.Tick
                << " stopped the program: " << *tick.Stopped << '\n';
    });

    int status = 0;
    for (std::size_t index = 0; index < options.Files.Size(); ++index) {
        const std::string_view file = options.Files[index];
        try {
            Prepare_Web_File(options, file, exchange);
        } catch (const std::system_error& e) {
            err << "Tazel_Morvish_Replay: tick " << index + 1
                << ": cannot prepare the web file from '" << file << "': " << e.what() << '\n';
            status = 1;
            break;
        }
        // The form keeps the last failure's reason for the window's tooltip; a line tells
        // only this tick's.
        m.Form.Failure_Reason.clear();
        if (runner.Run().Stopped) {
            status = 3;
            break;
        }
    }
    // The directory is left as the monitor's ticks would have left it.
    try {
        exchange.Write_To_Disk();
    } catch (const std::system_error& e) {
        err << "Tazel_Morvish_Replay: cannot leave the exchange files in '"
            << options.Work_Dir.string() << "': " << e.what() << '\n';
        if (status == 0)
            status = 1;
    }
    if (options.Lines == Tick_Lines::None) {
        const std::string text = summary.Json_Line(m);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
    }
    return status;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options = Parse_Arguments(args);
    } catch (const Usage_Error& e) {
        err << "Tazel_Morvish_Replay: " << e.what() << "\n\n" << Usage_Text;
        return 2;
    }
    if (options.Help) {
        out << Usage_Text;
        return 0;
    }
    return Run(options, out, err);
}

} // namespace tazel::replay
