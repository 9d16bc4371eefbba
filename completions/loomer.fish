# fish completion for loomer. Runtime files are offered by name: NAME for
# NAME.!00.

# Runtime file names come from lessonloom's completion, installed beside
# this one.
functions -q __lessonloom_runtime_files
or source (status dirname)/lessonloom.fish

# Files whose names end in one of the given suffixes (any case), and folders.
function __loomer_files_ending
    set -l token (commandline -ct)
    for f in $token*
        if test -f $f; and string match -qi -r -- '('(string join '|' (string escape --style=regex -- $argv))')$' $f
            echo $f
        end
    end
    __fish_complete_directories $token
end

set -l __loomer_commands build unbuild convert themes play import record new list check export help

complete -c loomer -f
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -l help -d 'show the commands'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -l version -d 'show the version'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a build -d 'build a source file into NAME.!00, NAME.!01, ...'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a unbuild -d 'take a runtime file set apart into a source file'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a convert -d 'write the TOML source a Markdown deck becomes'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a themes -d 'list the built-in themes of Markdown decks'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a play -d 'build into a private folder and play'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a import -d "an art file's picture or a terminal recording as a source"
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a new -d 'write a small starter presentation into a folder'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a list -d 'show every frame of every section file as a table'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a check -d 'find what would make the player stop or misbehave'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a export -d "every frame's screen as a PNG picture"
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a help -d 'show the commands'

complete -c loomer -n "__fish_seen_subcommand_from $__loomer_commands" -l help -d "show the command's use"
complete -c loomer -n '__fish_seen_subcommand_from build' -a '(__loomer_files_ending .toml .md .markdown)'
complete -c loomer -n '__fish_seen_subcommand_from build convert' -l strict -d 'every warning of a Markdown deck is an error'
complete -c loomer -n '__fish_seen_subcommand_from convert' -a '(__loomer_files_ending .md .markdown)'
complete -c loomer -n '__fish_seen_subcommand_from convert' -s o -l output -r -F -d 'the source file to write'
complete -c loomer -n '__fish_seen_subcommand_from themes' -a 'classic mono bright'
complete -c loomer -n '__fish_seen_subcommand_from build' -s o -l output -x -a '(__fish_complete_directories)' -d 'the directory to write to'
complete -c loomer -n '__fish_seen_subcommand_from unbuild list check' -a '(__lessonloom_runtime_files)'
complete -c loomer -n '__fish_seen_subcommand_from list check play' -a '(__loomer_files_ending .toml .md .markdown)'
complete -c loomer -n '__fish_seen_subcommand_from import' -a '(__loomer_files_ending .ans .bin .xb .cast)'
complete -c loomer -n '__fish_seen_subcommand_from import' -l idle -x -d 'milliseconds without output before a screen has settled'
complete -c loomer -n '__fish_seen_subcommand_from import' -l waits -x -a 'keys any timed' -d 'what a frame a key ended waits for'
complete -c loomer -n '__fish_seen_subcommand_from import' -l speed -x -d 'timed waits and typing this many times faster'
complete -c loomer -n '__fish_seen_subcommand_from import' -l max-wait -x -d 'the longest timed wait in seconds'
complete -c loomer -n '__fish_seen_subcommand_from import' -l crop -x -d "the recording's cell at the frames' top left (COL,ROW)"
complete -c loomer -n '__fish_seen_subcommand_from import' -s o -l output -r -F -d 'the source file to write'
complete -c loomer -n '__fish_seen_subcommand_from new' -a '(__fish_complete_directories)'
complete -c loomer -n '__fish_seen_subcommand_from play' -l start -x -d 'begin at the frame with this label'
complete -c loomer -n '__fish_seen_subcommand_from play' -l watch -d 'build and play again after every save'
# Every option of the player, named as its --help names them.
complete -c loomer -n '__fish_seen_subcommand_from play; and string match -q -- "-*" (commandline -ct)' \
    -a '(lessonloom --help 2>/dev/null | string match -ar -- "--[a-z][a-z0-9-]*" | sort -u)'
complete -c loomer -n '__fish_seen_subcommand_from unbuild' -s o -l output -r -F -d 'the source file to write'
complete -c loomer -n '__fish_seen_subcommand_from list' -l screens -d "every frame's screen, decoded"
complete -c loomer -n '__fish_seen_subcommand_from export; and not __fish_seen_subcommand_from png html' -a png -d 'PNG pictures'
complete -c loomer -n '__fish_seen_subcommand_from export; and not __fish_seen_subcommand_from png html' -a html -d 'a web page that plays it'
complete -c loomer -n '__fish_seen_subcommand_from export; and not __fish_seen_subcommand_from png html video pdf' -a video -d 'a video with its sound'
complete -c loomer -n '__fish_seen_subcommand_from export; and not __fish_seen_subcommand_from png html video pdf' -a pdf -d 'a PDF handout'
complete -c loomer -n '__fish_seen_subcommand_from pdf' -l notes -d 'the frames\' speaker notes under their screens'
complete -c loomer -n '__fish_seen_subcommand_from pdf' -l per-page -x -a '1 2 4 6' -d 'screens on a page'
complete -c loomer -n '__fish_seen_subcommand_from pdf' -l paper -x -a 'a4 letter' -d 'the paper'
complete -c loomer -n '__fish_seen_subcommand_from pdf' -l keys -x -d 'the keys of a walk'
complete -c loomer -n '__fish_seen_subcommand_from pdf' -l keys-file -r -F -d 'the keys of a walk, from a file'
complete -c loomer -n '__fish_seen_subcommand_from video' -l keys -x -d 'the keys of the walk'
complete -c loomer -n '__fish_seen_subcommand_from video' -l keys-file -r -F -d 'the keys of the walk, from a file'
complete -c loomer -n '__fish_seen_subcommand_from video' -l fps -x -d 'video frames a second'
complete -c loomer -n '__fish_seen_subcommand_from video' -l lossless -d 'every picture stored exactly'
complete -c loomer -n '__fish_seen_subcommand_from video' -l max-time -x -d 'end the run after MS'
complete -c loomer -n '__fish_seen_subcommand_from png html' -a '(__lessonloom_runtime_files)'
complete -c loomer -n '__fish_seen_subcommand_from html' -l repeat -d 'play again and again'
complete -c loomer -n '__fish_seen_subcommand_from html' -l no-logo -d 'no logo panel'
complete -c loomer -n '__fish_seen_subcommand_from html' -l advance -x -d 'seconds of automatic advance'
complete -c loomer -n '__fish_seen_subcommand_from html' -l player -d 'the player page alone'
complete -c loomer -n '__fish_seen_subcommand_from html' -l page -r -F -d 'the player page to build from'
complete -c loomer -n '__fish_seen_subcommand_from export' -s o -l output -x -a '(__fish_complete_directories)' -d 'the directory to write to'
complete -c loomer -n '__fish_seen_subcommand_from export' -l cell-width -x -a '8 9' -d 'pixels per character cell'
complete -c loomer -n '__fish_seen_subcommand_from export' -l scale -x -d 'pictures N times larger'
complete -c loomer -n '__fish_seen_subcommand_from export' -l mono -d 'as on a monochrome adapter'
complete -c loomer -n "not __fish_seen_subcommand_from $__loomer_commands" -a record -d 'run a program in a terminal of 80 x 25 and write a presentation of its screens'
complete -c loomer -n '__fish_seen_subcommand_from record' -s o -l output -r -F -d 'the source file to write'
complete -c loomer -n '__fish_seen_subcommand_from record' -l idle -x -d 'milliseconds without output before a screen has settled'
complete -c loomer -n '__fish_seen_subcommand_from record' -l waits -x -a 'keys any timed' -d 'what a frame a key ended waits for'
complete -c loomer -n '__fish_seen_subcommand_from record' -l speed -x -d 'timed waits and typing this many times faster'
complete -c loomer -n '__fish_seen_subcommand_from record' -l max-wait -x -d 'the longest timed wait in seconds'
complete -c loomer -n '__fish_seen_subcommand_from record' -l keys -x -d 'keys to type, as lessonloom --keys names them'
complete -c loomer -n '__fish_seen_subcommand_from record' -l keys-file -r -F -d 'a file of keys to type'
complete -c loomer -n '__fish_seen_subcommand_from record' -l virtual-time -d 'time passes only while the program sleeps'
