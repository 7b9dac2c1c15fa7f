// The command line: render, gallery, topng, frompng, slides.
#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <iostream>
#include <sstream>

#include "quarvel/quarvel.h"
#include "settings_help.h"

namespace quarvel {

namespace {

constexpr const char* kVersion = "quarvel " QUARVEL_VERSION;
// fraktal's table of views (0: the default overview) and its palette schemes.
constexpr int kLastView = 31;
constexpr int kLastScheme = 7;

struct Options {
  // render
  int view = 31, scheme = 7;
  std::string output, png;
  bool trueShape = false;
  unsigned threads = 0;
  // gallery
  std::string dir, schemes = "7", views = "all";
  // topng
  std::string input, palFile, aspect;
  int record = 0;
  // frompng
  std::string fit = "pad";
  float dither = 1.0f;
  // slides
  std::string name = kSlideBaseName, ops = "N";
};

// Columns of a PNG drawn at the shape W:H with the picture's 768 rows.
int WidthOfAspect(const std::string& aspect) {
  unsigned w = 0, h = 0;
  char tail = 0;
  if (std::sscanf(aspect.c_str(), "%u:%u%c", &w, &h, &tail) != 2 || w == 0 || h == 0 || w > 100000 || h > 100000)
    throw UsageError("--aspect: \"" + aspect + "\" is not a shape W:H such as 4:3");
  const long width = std::lround(static_cast<double>(kRows) * w / h);
  if (width < 1 || width > 16384) throw UsageError("--aspect " + aspect + ": " + std::to_string(width) + " columns is out of range");
  return static_cast<int>(width);
}

// The view's own shape: its width in the plane against its height, at 768 rows.
int WidthOfView(uint8_t view) {
  const ViewFacts f = FactsOfView(view);
  const long double shape = (f.xRight - f.xLeft) / (f.yTop - f.yBottom);
  return static_cast<int>(std::lround(static_cast<double>(shape) * kRows));
}

// A list such as 3,19,31 of numbers from low to high, or "all".
std::vector<int> NumberList(const std::string& text, const std::string& what, int low, int high,
                            const std::vector<int>& allList) {
  if (text == "all") return allList;
  std::vector<int> out;
  std::stringstream s(text);
  std::string item;
  while (std::getline(s, item, ',')) {
    char* end = nullptr;
    const long v = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end != '\0' || v < low || v > high)
      throw UsageError(what + ": \"" + item + "\" is not a number from " + std::to_string(low) + " to " +
                       std::to_string(high));
    out.push_back(static_cast<int>(v));
  }
  if (out.empty()) throw UsageError(what + ": empty list");
  return out;
}

std::string Number(long double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14Lg", v);
  std::string s = buf;
  if (!s.empty() && s[0] == '-') s = "\u2212" + s.substr(1);
  return s;
}

void Render(const Options& o) {
  const bool pictureFile = !o.output.empty() || o.png.empty();
  const std::string output = o.output.empty() ? "X" : o.output;
  std::vector<std::pair<std::string, std::string>> outputs;
  if (pictureFile) outputs.emplace_back("-o", output);
  if (!o.png.empty()) outputs.emplace_back("--png", o.png);
  CheckOutputs(outputs);  // before the work: a refusal costs nothing
  Progress progress("view " + std::to_string(o.view));
  const Picture picture = RenderView(static_cast<uint8_t>(o.view), static_cast<uint8_t>(o.scheme), o.threads, &progress);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  if (pictureFile) files.emplace_back(output, PictureFileBytes(picture));
  if (!o.png.empty())
    files.emplace_back(o.png, IndexedPng(picture, o.trueShape ? WidthOfView(static_cast<uint8_t>(o.view)) : kColumns));
  WriteFilesAtomically(files);
}

void Gallery(const Options& o) {
  std::vector<int> everyView;
  for (int v = 1; v <= kLastView; ++v) everyView.push_back(v);
  everyView.push_back(0);
  const std::vector<int> views = NumberList(o.views, "--views", 0, kLastView, everyView);
  const std::vector<int> schemes = NumberList(o.schemes, "--schemes", 1, kLastScheme, {1, 2, 3, 4, 5, 6, 7});
  std::error_code ec;
  if (std::filesystem::exists(o.dir, ec) && !std::filesystem::is_directory(o.dir, ec))
    throw Error(o.dir + " is not a folder");
  std::filesystem::create_directories(o.dir, ec);
  if (ec) throw Error("cannot make " + o.dir + ": " + ec.message());

  std::ostringstream html;
  html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
          "<title>fraktal's views</title>\n<style>\n"
          "body{font-family:sans-serif;background:#222;color:#eee;margin:1em}\n"
          ".views{display:grid;grid-template-columns:repeat(auto-fill,minmax(260px,1fr));gap:1em}\n"
          "figure{margin:0;background:#333;padding:6px;border-radius:4px}\n"
          "img{width:100%;aspect-ratio:4/3;display:block;image-rendering:auto}\n"
          "figcaption{font-size:13px;margin-top:4px;line-height:1.4}\n"
          "b{font-size:15px}\n</style></head><body>\n"
          "<h1>fraktal's views</h1>\n<p>Each picture as <code>quarvel render --view N --scheme S</code> makes it "
          "(1024 &times; 768, the picture file fraktal would write). View 0 is the default overview.</p>\n";
  const std::string folder = o.dir.back() == '/' ? o.dir : o.dir + "/";
  // The colour indices do not depend on the scheme: each view is computed once.
  Progress progress("gallery");
  std::vector<Picture> pictures;
  std::vector<ViewFacts> facts;
  for (size_t i = 0; i < views.size(); ++i) {
    const uint8_t view = static_cast<uint8_t>(views[i]);
    facts.push_back(FactsOfView(view));
    pictures.push_back(RenderView(view, 7, o.threads, nullptr));
    progress.Update(static_cast<double>(i + 1) / static_cast<double>(views.size() + 1));
  }
  for (int scheme : schemes) {
    const Palette palette = SchemePalette(static_cast<uint8_t>(scheme));
    html << "<h2>Scheme " << scheme << "</h2>\n<div class=\"views\">\n";
    for (size_t i = 0; i < views.size(); ++i) {
      const ViewFacts& f = facts[i];
      pictures[i].palette = palette;
      char name[32];
      std::snprintf(name, sizeof name, "view%02d-s%d.png", f.number, scheme);
      WriteFileAtomically(folder + name, IndexedPng(pictures[i]));
      html << "<figure><a href=\"" << name << "\"><img src=\"" << name << "\" alt=\"view " << f.number
           << ", scheme " << scheme << "\" loading=\"lazy\"></a><figcaption><b>view " << f.number << "</b>, scheme "
           << scheme << "<br>x " << Number(f.xLeft) << " to " << Number(f.xRight) << "<br>y " << Number(f.yBottom)
           << " to " << Number(f.yTop) << "<br>bail-out " << Number(f.bailOut) << ", bound " << f.maxIter
           << "</figcaption></figure>\n";
    }
    html << "</div>\n";
  }
  progress.Update(1.0);
  html << "</body></html>\n";
  const std::string page = html.str();
  WriteFileAtomically(folder + "index.html", std::vector<uint8_t>(page.begin(), page.end()));
}

void ToPng(const Options& o) {
  std::string out = o.output;
  if (out.empty()) {
    const size_t slash = o.input.find_last_of('/');
    out = (slash == std::string::npos ? o.input : o.input.substr(slash + 1)) + ".png";
  }
  CheckOutputs({{"-o", out}}, {{"FILE", o.input}});
  // Told apart by their sizes, which are known before anything is read.
  const uint64_t size = FileSize(o.input);
  if (size != kPictureFileBytes && size != kPixelBlockBytes)
    throw Error(o.input + ": " + std::to_string(size) + " bytes, neither a picture file (" +
                std::to_string(kPictureFileBytes) + ") nor a slide picture (" + std::to_string(kPixelBlockBytes) + ")");
  const std::vector<uint8_t> bytes = ReadWholeFile(o.input, kPictureFileBytes);
  Picture picture;
  if (bytes.size() == kPictureFileBytes) {
    if (!o.palFile.empty()) throw Error(o.input + " is a picture file with its own palette; --pal is for slide pictures");
    std::memcpy(picture.palette.data(), bytes.data(), kPaletteBytes);
    std::memcpy(picture.pixels.data(), bytes.data() + kPaletteBytes, kPixelBlockBytes);
  } else if (bytes.size() == kPixelBlockBytes) {
    std::string pal = o.palFile;
    if (pal.empty()) {
      const size_t dot = o.input.find_last_of('.');
      const size_t slash = o.input.find_last_of('/');
      const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? o.input.substr(0, dot) : o.input;
      struct stat st {};
      for (const char* ext : {".PAL", ".pal"})
        if (stat((base + ext).c_str(), &st) == 0) {
          pal = base + ext;
          break;
        }
      if (pal.empty()) throw Error(o.input + " is a slide picture; name its palette file with --pal");
    }
    CheckOutputs({{"-o", out}}, {{"--pal", pal}});
    const std::vector<uint8_t> palettes = ReadWholeFile(pal);
    const size_t records = palettes.size() / kPaletteBytes;
    if (static_cast<size_t>(o.record) >= records)
      throw Error(pal + ": " + std::to_string(records) + " palettes, no palette " + std::to_string(o.record));
    std::memcpy(picture.palette.data(), palettes.data() + static_cast<size_t>(o.record) * kPaletteBytes, kPaletteBytes);
    std::memcpy(picture.pixels.data(), bytes.data(), kPixelBlockBytes);
  } else {
    throw Error(o.input + ": " + std::to_string(bytes.size()) + " bytes, neither a picture file (" +
                std::to_string(kPictureFileBytes) + ") nor a slide picture (" + std::to_string(kPixelBlockBytes) + ")");
  }
  WriteFileAtomically(out, IndexedPng(picture, o.aspect.empty() ? kColumns : WidthOfAspect(o.aspect)));
}

void FromPng(const Options& o) {
  CheckOutputs({{"-o", o.output}}, {{"IMAGE", o.input}});
  const Rgba image = DecodeImage(ReadWholeFile(o.input), o.input);
  const Fit fit = FitNamed(o.fit).value_or(Fit::Pad);  // --fit takes only the names
  WriteFileAtomically(o.output, PictureFileBytes(PictureOfImage(image, fit, o.dither)));
}

void Slides(const Options& o) {
  const std::vector<PaletteStep> steps = ParseOps(o.ops);
  const Picture picture = ReadPictureFile(o.input);
  // A name given with either extension is taken as its base name.
  std::string name = o.name;
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".SCR" || ext == ".PAL") name.resize(name.size() - 4);
  }
  CheckOutputs({{"the .SCR file", name + ".SCR"}, {"the .PAL file", name + ".PAL"}}, {{"PICTURE", o.input}});
  WriteFilesAtomically({{name + ".SCR", picture.pixels}, {name + ".PAL", SlidePalettes(picture.palette, steps)}});
}

// --settings: the settings page instead of a subcommand.
struct ShowSettings {};

CLI::App* Sub(CLI::App& app, const char* name, const char* what) {
  CLI::App* sub = app.add_subcommand(name, what);
  sub->set_version_flag("--version", kVersion);
  return sub;
}

}  // namespace

int Main(int argc, char** argv) {
  Options o;
  CLI::App app("quarvel: fraktal's views as pictures and PNGs, picture files to PNG and back, "
               "and diashow's slide files.\nPicture files are 787,200 bytes: a palette of 256 colours "
               "(6-bit components) and 1024 x 768 pixels, column by column.",
               "quarvel");
  app.set_version_flag("--version", kVersion);
  app.add_flag_callback(
      "--settings", [] { throw ShowSettings(); },
      "Show the settings of the programs' stand-in PC (as man quarvel-settings does) and exit");
  app.require_subcommand(1);

  CLI::App* render = Sub(app, "render", "Compute one of fraktal's views as the picture file fraktal writes");
  render->add_option("--view", o.view, "View number: 1..31 from fraktal's table, 0 the default overview")
      ->check(CLI::Range(0, kLastView))
      ->capture_default_str();
  render->add_option("--scheme", o.scheme, "Palette scheme 1..7")->check(CLI::Range(1, kLastScheme))->capture_default_str();
  render->add_option("-o,--output", o.output, "Picture file to write (default X; left out when only --png is given)");
  render->add_option("--png", o.png, "Also write the picture as an indexed PNG");
  render->add_flag("--true-shape", o.trueShape,
                   "PNG in the view's own shape in the plane (views 1, 2, 5, 6 and the default are drawn stretched)");
  render->add_option("--threads", o.threads, "Computing threads (default: one per core)")->check(CLI::Range(0u, 1024u));
  render->callback([&] { Render(o); });

  CLI::App* gallery = Sub(app, "gallery", "Every view as a PNG, with an index.html contact sheet");
  gallery->add_option("DIR", o.dir, "Folder for the PNGs and index.html (made when missing)")->required();
  gallery->add_option("--schemes", o.schemes, "Palette schemes: a list such as 1,7, or all")->capture_default_str();
  gallery->add_option("--views", o.views, "Views: a list such as 3,19,31, or all (1..31 and the default 0)")
      ->capture_default_str();
  gallery->add_option("--threads", o.threads, "Computing threads (default: one per core)")->check(CLI::Range(0u, 1024u));
  gallery->callback([&] { Gallery(o); });

  CLI::App* topng = Sub(app, "topng", "A picture file, or a slide picture with its palette file, as an indexed PNG");
  topng->add_option("FILE", o.input, "Picture file (787,200 bytes) or slide picture (786,432 bytes)")->required();
  topng->add_option("-o,--output", o.output, "PNG to write (default FILE.png in the current folder)");
  topng->add_option("--pal", o.palFile, "Palette file of a slide picture (default: its name with .PAL)");
  topng->add_option("--record", o.record, "Which palette of the palette file, from 0")
      ->check(CLI::NonNegativeNumber)
      ->capture_default_str();
  topng->add_option("--aspect", o.aspect,
                    "Shape W:H of the PNG, 768 rows high (mode 38h pixels are square at 4:3, which changes nothing)");
  topng->callback([&] { ToPng(o); });

  CLI::App* frompng = Sub(app, "frompng", "Any PNG or JPEG as a picture file for palshow: 1024 x 768, 256 colours");
  frompng->add_option("IMAGE", o.input, "PNG or JPEG image")->required();
  frompng->add_option("-o,--output", o.output, "Picture file to write")->required();
  frompng->add_option("--fit", o.fit, "pad: whole image, black bars; stretch: fill, distorted; crop: fill, edges cut")
      ->check(CLI::IsMember({"pad", "stretch", "crop"}))
      ->capture_default_str();
  frompng->add_option("--dither", o.dither, "Dithering from 0 (none) to 1 (full)")
      ->check(CLI::Validator(
          [](std::string& text) {
            // Written so that NaN, which no comparison holds for, is outside too.
            const double v = std::strtod(text.c_str(), nullptr);
            return v >= 0.0 && v <= 1.0 ? std::string() : "Value " + text + " not in range [0 - 1]";
          },
          "FLOAT in [0 - 1]"))
      ->capture_default_str();
  frompng->callback([&] { FromPng(o); });

  CLI::App* slides = Sub(app, "slides", "diashow's slide files NAME.SCR and NAME.PAL from a picture file");
  slides->add_option("PICTURE", o.input, "Picture file (787,200 bytes)")->required();
  slides->add_option("-o,--name", o.name, "Base name of the two files, a path without extension")->capture_default_str();
  slides->add_option("--ops", o.ops,
                     "Palette steps after the picture's own palette, one record each: palshow keys, comma-separated, "
                     "each optionally *COUNT. n N rotate, c C confuse, 0 1 2 swap components, r g b R G B rotate one "
                     "component, j k l J K L brighten one component, i I brighten all, @ the picture's palette, "
                     "p the current palette again")
      ->capture_default_str();
  slides->callback([&] { Slides(o); });

  TakeEndSignals();
  try {
    app.parse(argc, argv);
  } catch (const ShowSettings&) {
    std::cout << kSettingsHelp;
    return 0;
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    std::replace(what.begin(), what.end(), '\n', ' ');
    std::cerr << "quarvel: " << what << " (quarvel --help for usage)\n";
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "quarvel: " << e.what() << " (quarvel --help for usage)\n";
    return 2;
  } catch (const Error& e) {
    std::cerr << "quarvel: " << e.what() << "\n";
    return 1;
  } catch (const std::bad_alloc&) {
    std::cerr << "quarvel: out of memory\n";
    return 1;
  }
  return 0;
}

}  // namespace quarvel
