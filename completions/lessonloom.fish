# fish completion for lessonloom. Runtime files are offered by name, as the
# player takes them: NAME for NAME.!00.

function __lessonloom_runtime_files
    set -l token (commandline -ct)
    for f in $token*.!00
        string replace -r '\.!00$' '' -- $f
    end
    __fish_complete_directories $token
end

# True until the runtime file is named (or --tour stands for it).
function __lessonloom_needs_file
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip 0
    for w in $words
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch $w
            case --tour
                return 1
            case --keys --keys-file --snapshots --dump-screen --trace --max-time --heap-kb --ems-kb \
                --drive-c --start --scale --font --record-audio --record-cast --record-gif --frame-log \
                --picture-cell-width --picture-scale --record-video --video-scale --video-fps --video-length
                set skip 1
            case '-*'
            case '*'
                return 1
        end
    end
    return 0
end

complete -c lessonloom -f
complete -c lessonloom -n __lessonloom_needs_file -a '(__lessonloom_runtime_files)'
complete -c lessonloom -n 'not __lessonloom_needs_file' -a 'R' -d 'play again and again'
complete -c lessonloom -n 'not __lessonloom_needs_file' -a 'L' -d 'no logo panel'
complete -c lessonloom -l headless -d 'no display: virtual clock, keys from a script'
complete -c lessonloom -l keys -x -d 'keys to press'
complete -c lessonloom -l keys-file -r -F -d 'keys from a file'
complete -c lessonloom -l snapshots -x -a '(__fish_complete_directories)' -d 'the screen at every key wait'
complete -c lessonloom -l dump-screen -r -F -d 'the final 4,000 bytes of video memory'
complete -c lessonloom -l trace -r -F -d 'events as JSON lines'
complete -c lessonloom -l max-time -x -d 'end the run once time passes MS'
complete -c lessonloom -l real-clock -d 'headless, but waits take real time'
complete -c lessonloom -l heap-kb -x -d 'size of the heap (at most 560)'
complete -c lessonloom -l ems-kb -x -d 'expanded memory (0 for none)'
complete -c lessonloom -l drive-c -x -a '(__fish_complete_directories)' -d 'the directory that is drive C:'
complete -c lessonloom -l start -x -d "the first section file's frames start at byte position POS"
complete -c lessonloom -l window -d 'the presentation in a window'
complete -c lessonloom -l fullscreen -d 'the window in full screen (Alt-Enter toggles it)'
complete -c lessonloom -l scale -x -a '1 2 3 4 5 6 7 8' -d 'window pixels per PC pixel'
complete -c lessonloom -l font -r -F -d 'a PSF console font for the window'
complete -c lessonloom -l mono -d 'a monochrome adapter'
complete -c lessonloom -l no-sound -d 'the speaker stays silent'
complete -c lessonloom -l record-audio -r -F -d 'everything the speaker played (WAV)'
complete -c lessonloom -l record-cast -r -F -d 'the playback as an asciicast recording'
complete -c lessonloom -l record-gif -r -F -d 'headless: the playback as an animated GIF'
complete -c lessonloom -l record-video -r -F -d 'headless: the playback as a video with its sound (.mp4, .webm)'
complete -c lessonloom -l video-scale -x -a '1 2 3 4 5 6 7 8' -d 'video pixels per PC pixel'
complete -c lessonloom -l video-fps -x -d 'video frames a second (default 30)'
complete -c lessonloom -l video-lossless -d 'every video picture stored exactly'
complete -c lessonloom -l video-length -x -d 'the expected length in ms, for the progress bar'
complete -c lessonloom -l frame-log -r -F -d 'each frame read, as a line FILE POSITION'
complete -c lessonloom -l snapshots-png -d 'headless: each snapshot also as a PNG'
complete -c lessonloom -l picture-cell-width -x -a '8 9' -d 'pixels per character cell in pictures'
complete -c lessonloom -l picture-scale -x -a '1 2 3 4 5 6 7 8' -d 'pictures N times larger'
complete -c lessonloom -l tour -d 'play the bundled tour'
complete -c lessonloom -l open -d 'play the runtime file from its own folder'
complete -c lessonloom -l help -d 'show the options'
complete -c lessonloom -l version -d 'show the version'
