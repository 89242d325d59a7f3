#include "cli/command.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/platform.h"
#include "check/check_run.h"
#include "cli/translate.h"
#include "shell/shared_texts.h"
#include "store/verdict_store.h"
#include "text/extract.h"
#include "text/file_input.h"
#include "text/typeset.h"

namespace quorvex::cli {

std::vector<std::unique_ptr<Command>> all_commands() {
  std::vector<std::unique_ptr<Command>> commands;
  commands.push_back(make_typeset_command());
  commands.push_back(make_extract_command());
  commands.push_back(make_rows_command());
  commands.push_back(make_check_command());
  commands.push_back(make_history_command());
  return commands;
}

void declare_input(CLI::App& app, std::string& path) {
  app.add_option("FILE", path,
                 tr("the text to read, as a dropped file is read (UTF-8, UTF-16 with a byte-order "
                    "mark, or GBK); '-' or none: standard input"))
      ->type_name("");
}

std::string pacing_note() {
  return tr(
      "A run starts at most one probe every 20 ms, so about 50 rows a second at most, "
      "whatever -j/--threads says; the service's throttling slows it further.");
}

void declare_language(CLI::App& app, std::string& name) {
  app.add_option("--lang", name,
                 tr("the language of the messages and the help: zh (Chinese) or en (English); "
                    "by default the locale's"))
      ->check(CLI::IsMember({"zh", "en"}))
      ->type_name("LANG");
}

void hint_when_reading_a_terminal(const std::string& path, const Io& io) {
  if (path == "-" && is_terminal(io.in) && io.err)
    std::fputs(
        tr("quorvex-cli: reading the text from the terminal; end it with Ctrl+D, or name a FILE\n"),
        io.err);
}

void declare_inputs(CLI::App& app, std::vector<std::string>& inputs) {
  app.add_option("FILE", inputs,
                 tr("the text to read, as a dropped file is read (UTF-8, UTF-16 with a byte-order "
                    "mark, or GBK); '-' or none: standard input; a share link is taken as a line "
                    "of its own, and several may be given"))
      ->type_name("");
}

bool read_sources(const std::vector<std::string>& inputs, const Io& io, std::string& text) {
  if (inputs.empty()) return read_source("-", io, text);
  text.clear();
  for (const std::string& input : inputs) {
    // A share link named on the command line is no file to read: it is a line of the text.
    if (input != "-" && !path_info(input).exists) {
      std::string line = decode_input_bytes(input, nullptr);
      if (!find_shares(line).empty()) {
        text.append(line).append("\r\n");
        continue;
      }
    }
    std::string part;
    if (!read_source(input, io, part)) return false;
    text.append(part);
    if (!part.empty() && !part.ends_with("\r\n")) text.append("\r\n");
  }
  return true;
}

bool read_source(const std::string& path, const Io& io, std::string& text) {
  hint_when_reading_a_terminal(path, io);
  const InputFile file = path == "-" ? read_input_stream(io.in) : read_input_file(path);
  const std::string shown = path == "-" ? tr("standard input") : path;
  if (file.status == InputFile::Status::ok) {
    text = file.text;
    // Nothing is changed without a word.
    if (file.notes.nul_bytes > 0)
      std::fprintf(
          io.err,
          trn("quorvex-cli: %s: %zu NUL byte taken out of the text\n",
              "quorvex-cli: %s: %zu NUL bytes taken out of the text\n", file.notes.nul_bytes),
          shown.c_str(), file.notes.nul_bytes);
    if (file.notes.bad_bytes > 0)
      std::fprintf(io.err,
                   trn("quorvex-cli: %s: read as UTF-8; %zu byte that forms no character read as "
                       "'?'\n",
                       "quorvex-cli: %s: read as UTF-8; %zu bytes that form no character read as "
                       "'?'\n",
                       file.notes.bad_bytes),
                   shown.c_str(), file.notes.bad_bytes);
    return true;
  }
  std::fprintf(io.err, "quorvex-cli: %s\n", input_file_refusal(file, shown, language()).c_str());
  return false;
}

void TextPreparation::declare(CLI::App& app) {
  CLI::Option* typeset_flag = app.add_flag(
      "--typeset", typeset, tr("typeset the text first, as the window's 重新排版 does"));
  CLI::Option* extract_flag =
      app.add_flag("--extract", extract,
                   tr("extract the share links first: one line per distinct share, with its "
                      "title and code (see 'quorvex-cli extract --help'); a text that is no list "
                      "of links is extracted without it"))
          ->excludes(typeset_flag);
  app.add_flag("--as-is", as_is,
               tr("load the text line for line as it is, even when it is no list of links (a "
                  "row without a share link is checked as none)"))
      ->excludes(extract_flag);
}

std::string TextPreparation::apply(std::string text) const {
  if (typeset) return typeset_share_text(text);
  if (extract) return extract_share_text(text);
  return text;
}

bool has_rows(std::FILE* err, const char* command, const Session& session) {
  if (session.table()->row_count() > 0) return true;
  std::fprintf(err,
               std::string_view(command) == "check"
                   ? tr("quorvex-cli %s: the input holds no row: nothing to check\n")
                   : tr("quorvex-cli %s: the input holds no row: nothing to show\n"),
               command);
  return false;
}

void OutputOptions::declare(CLI::App& app, bool formats) {
  if (formats) {
    format_option = app.add_option("-f,--format", format_name,
                                   tr("text (an aligned table, the default), json (one object "
                                      "per line), csv (with a header row) or markdown"))
                        ->check(CLI::IsMember({"text", "json", "csv", "markdown"}))
                        ->type_name("FORMAT");
    app.add_flag("--json", json, tr("the same as --format json"))->excludes(format_option);
    app.add_option("--color", color,
                   tr("colour the verdicts and the progress bar: auto (on a terminal, unless "
                      "NO_COLOR is set), always or never"))
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->type_name("WHEN");
  }
  CLI::Option* out =
      app.add_option("-o,--output", output, tr("write to FILE instead of standard output"))
          ->type_name("FILE");
  app.add_flag("--force", force, tr("let --output replace a file that exists"))->needs(out);
}

Format OutputOptions::format() const {
  if (json || format_name == "json") return Format::json;
  if (format_name == "csv") return Format::csv;
  if (format_name == "markdown") return Format::markdown;
  return Format::text;
}

ColorChoice OutputOptions::color_choice() const {
  if (color == "always") return ColorChoice::always;
  if (color == "never") return ColorChoice::never;
  return ColorChoice::automatic;
}

OutputTarget::~OutputTarget() {
  // Not finished: the command failed before its output was complete.
  if (file_) {
    std::fclose(file_);
    if (!path_.empty()) remove_file(path_);
  }
}

bool OutputTarget::open(const OutputOptions& options, const Io& io, const char* who) {
  io_ = io;
  if (options.output.empty() || options.output == "-") return true;
  // An existing file is kept unless replacing it was asked for; a device or a pipe
  // (/dev/null, /dev/stdout, a FIFO) holds nothing to keep.
  const PathInfo info = path_info(options.output);
  const bool stream = info.exists && !info.folder && !info.regular;
  const int fd = create_file(
      options.output, options.force || stream ? CreateMode::truncate : CreateMode::exclusive);
  if (fd < 0) {
    const int code = errno;
    std::fprintf(io.err,
                 code == EEXIST ? tr("quorvex-cli %s: cannot write %s: %s (--force replaces it)\n")
                                : tr("quorvex-cli %s: cannot write %s: %s\n"),
                 who, options.output.c_str(), std::strerror(code));
    return false;
  }
  file_ = stream_of_file(fd);
  if (!file_) {
    const int code = errno;
    close_file(fd);
    std::fprintf(io.err, tr("quorvex-cli %s: cannot write %s: %s\n"), who, options.output.c_str(),
                 std::strerror(code));
    return false;
  }
  io_.out = file_;
  if (!stream) path_ = options.output;
  return true;
}

int OutputTarget::finish(bool ok) {
  int rc = finish_output(io_.out, io_.err, ok);
  if (file_) {
    if (std::fclose(file_) != 0 && rc == 0) {
      std::fprintf(io_.err, tr("quorvex-cli: cannot write the output: %s\n"), std::strerror(errno));
      rc = kExitIoError;
    }
    file_ = nullptr;
    // Half an output would pass for the whole of it.
    if (rc != kExitOk && !path_.empty()) remove_file(path_);
  }
  return rc;
}

int write_text(OutputTarget& target, std::string_view bytes) {
  std::FILE* out = target.io().out;
  return target.finish(std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
}

void declare_store(CLI::App& app, std::string& path) {
  app.add_option("--store", path,
                 tr("the verdict store (default: QUORVEX_STORE, else the user's data folder)"))
      ->type_name("FILE");
}

std::string chosen_store_path(const std::string& path) {
  return path.empty() ? standard_store_path() : path;
}

std::shared_ptr<VerdictStore> open_store(const std::string& path, const Io& io, const char* who,
                                         StoreUse use) {
  const std::string chosen = chosen_store_path(path);
  VerdictStore::Opened opened =
      use == StoreUse::read_only ? VerdictStore::open_to_read(chosen) : VerdictStore::open(chosen);
  if (!opened.message.empty())
    std::fprintf(io.err, "quorvex-cli %s: %s\n", who, translated_message(opened.message).c_str());
  return std::shared_ptr<VerdictStore>(std::move(opened.store));
}

namespace {

// A validator that takes the whole value as a number of type T from `least` to `most`.
// `refusal` says what it needs, with %s for the value given. Infinities and NaN are no numbers
// here: a bound of "inf" seconds would turn into an overflow, or into no bound at all.
template <class T>
CLI::Validator number_in(T least, T most, const char* refusal, std::string name) {
  return CLI::Validator(
      [least, most, refusal](std::string& value) -> std::string {
        T number{};
        const char* end = value.data() + value.size();
        const auto [rest, error] = std::from_chars(value.data(), end, number);
        if (error != std::errc() || rest != end || value.empty() ||
            !(number >= least && number <= most))
          return format_text(tr(refusal), value.c_str());
        return {};
      },
      std::move(name));
}

}  // namespace

CLI::Validator whole_number() {
  return number_in<int>(0, std::numeric_limits<int>::max(),
                        N_("needs a whole number from 0, not '%s'"), "N");
}

CLI::Validator thread_count() {
  static_assert(kMaxProbesAtOnce == 512, "the refusal below names the cap");
  return number_in<int>(1, kMaxProbesAtOnce, N_("needs a whole number from 1 to 512, not '%s'"),
                        "N");
}

CLI::Validator request_timeout() {
  return number_in<double>(0.1, 3600, N_("needs a number of seconds from 0.1 to 3600, not '%s'"),
                           "SECONDS");
}

CLI::Validator pause_seconds() {
  return number_in<double>(0, 900, N_("needs a number of seconds from 0 to 900, not '%s'"),
                           "SECONDS");
}

CLI::Validator reuse_hours() {
  return number_in<double>(0, 87600, N_("needs a number of hours from 0 to 87600, not '%s'"),
                           "HOURS");
}

CLI::Validator request_rate() {
  return number_in<double>(0.2, 50,
                           N_("needs a number of requests a second from 0.2 to 50, not '%s'"), "N");
}

std::optional<std::chrono::seconds> parse_duration(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double scale = 1;
  switch (text.back()) {
    case 'h':
      scale = 3600;
      text.remove_suffix(1);
      break;
    case 'm':
      scale = 60;
      text.remove_suffix(1);
      break;
    case 's':
      text.remove_suffix(1);
      break;
    default:
      break;
  }
  double number = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc() || rest != end) return std::nullopt;
  // From a second to a week: a shorter bound would give up before a single pause had ended.
  const double seconds = number * scale;
  if (!(seconds >= 1 && seconds <= 7 * 24 * 3600)) return std::nullopt;
  return std::chrono::seconds(std::llround(seconds));
}

CLI::Validator duration() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        if (parse_duration(value)) return {};
        return format_text(tr("needs a time from 1s to 168h such as 90s, 30m or 2h, not '%s'"),
                           value.c_str());
      },
      "DURATION");
}

}  // namespace quorvex::cli
