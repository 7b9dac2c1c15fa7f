# Help texts and manual pages from one source: each program's help.txt, with
# the window's keys and the settings table of README.md appended, becomes the
# text its --help prints (a generated header) and its manual page.

# CMake lists split at ';' and group at '[' ']': text is split into lines
# with these as placeholders, and they are put back in what is made of it.
macro(quarvel_hide_list_chars var)
  string(REPLACE ";" "@SEMI@" ${var} "${${var}}")
  string(REPLACE "[" "@LB@" ${var} "${${var}}")
  string(REPLACE "]" "@RB@" ${var} "${${var}}")
endmacro()
macro(quarvel_restore_list_chars var)
  string(REPLACE "@SEMI@" ";" ${var} "${${var}}")
  string(REPLACE "@LB@" "[" ${var} "${${var}}")
  string(REPLACE "@RB@" "]" ${var} "${${var}}")
endmacro()

# Text broken into lines of at most width characters at blanks.
function(quarvel_wrap text width out_var)
  string(REPLACE " " ";" words "${text}")
  set(result "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" len)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(len GREATER width)
      string(APPEND result "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out_var} "${result}${line}" PARENT_SCOPE)
endfunction()

# The first table of the README's section "## heading" as text lines: the
# first column, then the others (each but the second headed by its column's
# name).
function(quarvel_readme_table heading out_var)
  set(readme_path ${PROJECT_SOURCE_DIR}/README.md)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme_path})
  file(READ ${readme_path} readme)
  string(FIND "${readme}" "\n## ${heading}\n" start)
  if(start LESS 0)
    message(FATAL_ERROR "README.md: no '## ${heading}' section for the help texts")
  endif()
  string(SUBSTRING "${readme}" ${start} -1 readme)
  quarvel_hide_list_chars(readme)
  string(REPLACE "\\|" "@BAR@" readme "${readme}")
  string(REPLACE "`" "" readme "${readme}")
  string(REPLACE " (below)" "" readme "${readme}")
  string(REPLACE "\n" ";" lines "${readme}")
  set(header "")
  set(text "")
  set(in_table FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\|")
      set(in_table TRUE)
      if(line MATCHES "^\\|[- |]+$")
        continue()
      endif()
      string(REGEX REPLACE "^\\| *" "" line "${line}")
      string(REGEX REPLACE " *\\| *$" "" line "${line}")
      string(REPLACE " | " ";" cells "${line}")
      if(NOT header)
        set(header "${cells}")
        continue()
      endif()
      list(GET cells 0 name)
      list(LENGTH cells n)
      string(LENGTH "${name}" len)
      set(pad "")
      if(len LESS 17)
        math(EXPR fill "17 - ${len}")
        string(REPEAT " " ${fill} pad)
      elseif(len GREATER 17)
        set(pad "\n                   ")  # a long name stands on a line of its own
      endif()
      set(row "")
      math(EXPR last "${n} - 1")
      foreach(i RANGE 1 ${last})
        list(GET cells ${i} cell)
        list(LENGTH header hn)
        if(i EQUAL 1 OR i GREATER_EQUAL hn)
          string(APPEND row "${cell}")
        else()
          list(GET header ${i} h)
          string(APPEND row "@SEMI@ ${h}: ${cell}")
        endif()
      endforeach()
      quarvel_wrap("${row}" 58 wrapped)
      string(REPLACE "\n" "\n                    " wrapped "${wrapped}")
      string(APPEND text "  ${name}${pad} ${wrapped}\n")
    elseif(in_table)
      break()
    endif()
  endforeach()
  quarvel_restore_list_chars(text)
  string(REPLACE "@BAR@" "|" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# A manual page (troff) from a help text: the first line is "name - summary",
# unindented lines ending in ':' are section headings, the rest is shown as
# written.
function(quarvel_man_page text name section out_file)
  quarvel_hide_list_chars(text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  string(TOUPPER "${name}" upper)
  set(man ".TH ${upper} ${section} \"\" \"quarvel ${PROJECT_VERSION}\" \"Quarvel '94 tool set\"\n")
  set(first TRUE)
  set(open FALSE)
  foreach(line IN LISTS lines)
    if(first)
      string(APPEND man ".SH NAME\n${line}\n")
      set(first FALSE)
    elseif(line MATCHES "^[A-Za-z][^:]*:$")
      if(open)
        string(APPEND man ".fi\n")
      endif()
      string(REGEX REPLACE ":$" "" heading "${line}")
      string(TOUPPER "${heading}" heading)
      string(APPEND man ".SH ${heading}\n.nf\n")
      set(open TRUE)
    elseif(open)
      if(line MATCHES "^[.']")
        set(line "\\&${line}")
      endif()
      string(APPEND man "${line}\n")
    endif()
  endforeach()
  if(open)
    string(APPEND man ".fi\n")
  endif()
  quarvel_restore_list_chars(man)
  file(WRITE ${CMAKE_BINARY_DIR}/CMakeFiles/${name}.${section}.new "${man}")
  configure_file(${CMAKE_BINARY_DIR}/CMakeFiles/${name}.${section}.new ${out_file} COPYONLY)
endfunction()

# The --help text of program NAME from its help.txt and the README's tables:
# a header defining kProgramHelp in the current binary folder, and the
# manual page NAME.1 in the build's man folder.
function(quarvel_program_help name)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/help.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} help)
  quarvel_readme_table("The window" window_keys)
  set(doc ${CMAKE_INSTALL_PREFIX}/share/doc/quarvel)
  string(APPEND help "\nWindow keys:\n"
    "  In a window these keys are the window's own; the program sees none\n"
    "  of them but Ctrl+Pause:\n" "${window_keys}"
    "  Closing the window ends the program as Ctrl-Break does. Without a\n"
    "  display the run goes on headless (keys only from PC_KEYS). The desktop\n"
    "  menu's launcher starts the program with drive C: in\n"
    "  \$XDG_DATA_HOME/quarvel/C (default ~/.local/share/quarvel/C), made when\n"
    "  missing.\n"
    "\nSettings:\n"
    "  The stand-in PC reads its settings (PC_DISPLAY, PC_KEYS, PC_SHOTS,\n"
    "  PC_DRIVE_C, PC_SCALE, PC_VIDEO and others) once at start, from the\n"
    "  environment and from \$XDG_CONFIG_HOME/quarvel/pc.conf (default\n"
    "  ~/.config/quarvel/pc.conf); a bad one stops the program with exit\n"
    "  status 4. Every setting: quarvel --settings, or man quarvel-settings.\n"
    "\nSee also:\n  quarvel-settings(7), quarvel(1), fraktal(1), palshow(1), diashow(1),\n"
    "  unkraut(1), ringe(1), and the README, ${doc}/README.md, and more in\n"
    "  ${doc}/docs/\n")
  set(header ${CMAKE_CURRENT_BINARY_DIR}/program_help.h)
  file(WRITE ${header}.new "// Generated from help.txt and README.md's tables.\n#pragma once\n"
    "inline constexpr const char* kProgramHelp = R\"help(${help})help\";\n")
  configure_file(${header}.new ${header} COPYONLY)
  quarvel_man_page("${help}" ${name} 1 ${CMAKE_BINARY_DIR}/man/${name}.1)
endfunction()

# The stand-in PC's settings, one page for all five programs, from the
# README's table: the header settings_help.h (kSettingsHelp) in the current
# binary folder, for quarvel --settings, and the manual page
# quarvel-settings.7 in the build's man folder.
function(quarvel_settings_help)
  quarvel_readme_table("Settings" settings)
  set(help "")
  string(APPEND help "quarvel-settings - the settings of the Quarvel '94 stand-in PC\n"
    "\nDescription:\n"
    "  fraktal, palshow, diashow, unkraut and ringe run on a stand-in PC,\n"
    "  which reads these settings once at start: environment variables, and\n"
    "  the same NAME=value lines in \$XDG_CONFIG_HOME/quarvel/pc.conf (default\n"
    "  ~/.config/quarvel/pc.conf), one a line, blank lines and lines starting\n"
    "  with # ignored; the environment overrides the file. A line that is not\n"
    "  a setting, or a bad value, stops the program with exit status 4 and one\n"
    "  line naming the file and the line; nothing runs.\n"
    "\nSettings:\n" "${settings}"
    "\nExample:\n"
    "  PC_DISPLAY=headless PC_KEYS='xnN@<esc>' PC_SHOTS=shots palshow\n"
    "\nSee also:\n  fraktal(1), palshow(1), diashow(1), unkraut(1), ringe(1), quarvel(1),\n"
    "  and ${CMAKE_INSTALL_PREFIX}/share/doc/quarvel/docs/stand-in-pc.md\n")
  set(header ${CMAKE_CURRENT_BINARY_DIR}/settings_help.h)
  file(WRITE ${header}.new "// Generated from README.md's settings table.\n#pragma once\n"
    "inline constexpr const char* kSettingsHelp = R\"help(${help})help\";\n")
  configure_file(${header}.new ${header} COPYONLY)
  quarvel_man_page("${help}" quarvel-settings 7 ${CMAKE_BINARY_DIR}/man/quarvel-settings.7)
  install(FILES ${CMAKE_BINARY_DIR}/man/quarvel-settings.7 DESTINATION share/man/man7)
endfunction()
