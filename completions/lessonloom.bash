# bash completion for lessonloom and loomer                -*- shell-script -*-
#
# Runtime files are offered by name, as the programs take them: NAME for
# NAME.!00, without the section suffix. Installed under both command names,
# so that bash-completion finds it for either.

# Runtime file names (NAME for each NAME.!00) and folders, for the word $1.
_lessonloom_runtime_files()
{
    local cur=$1 f
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    for f in $(compgen -f -- "$cur"); do
        case $f in
            *.'!00') COMPREPLY+=("${f%.!00}") ;;
        esac
    done
    COMPREPLY+=($(compgen -d -- "$cur"))
}

# Files whose names end in one of the suffixes given after the word, and
# folders.
_lessonloom_files_ending()
{
    local cur=$1 f suffix
    shift
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    for f in $(compgen -f -- "$cur"); do
        for suffix in "$@"; do
            case ${f,,} in
                *"$suffix") COMPREPLY+=("$f"); break ;;
            esac
        done
    done
    COMPREPLY+=($(compgen -d -- "$cur"))
}

_lessonloom_any_file()
{
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -f -- "$1"))
}

_lessonloom_dirs()
{
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$1"))
}

# The player's options that take a value (in the next word).
_lessonloom_value_options=' --keys --keys-file --snapshots --dump-screen --trace --max-time
    --heap-kb --ems-kb --drive-c --start --scale --font --record-audio --record-cast
    --record-gif --frame-log --picture-cell-width --picture-scale --record-video --video-scale
    --video-fps --video-length '

_lessonloom_takes_value()
{
    [[ $1 == --* && ${_lessonloom_value_options//$'\n'/ } == *" $1 "* ]]
}

_lessonloom()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    local options='--headless --keys --keys-file --snapshots --dump-screen --trace
        --max-time --real-clock --heap-kb --ems-kb --drive-c --start --window --fullscreen --scale
        --font --mono --no-sound --record-audio --record-cast --record-gif --frame-log
        --snapshots-png --picture-cell-width --picture-scale --record-video --video-scale --video-fps
        --video-lossless --video-length --tour --open --help --version'

    case $prev in
        --keys | --max-time | --heap-kb | --ems-kb | --picture-scale | --start | --video-fps | --video-length)
            return ;;
        --scale | --video-scale)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8' -- "$cur")); return ;;
        --picture-cell-width)
            COMPREPLY=($(compgen -W '8 9' -- "$cur")); return ;;
        --snapshots | --drive-c)
            _lessonloom_dirs "$cur"; return ;;
        --keys-file | --dump-screen | --trace | --frame-log)
            _lessonloom_any_file "$cur"; return ;;
        --font)
            _lessonloom_files_ending "$cur" .psf .psf.gz .psfu .psfu.gz; return ;;
        --record-audio)
            _lessonloom_files_ending "$cur" .wav; return ;;
        --record-cast)
            _lessonloom_files_ending "$cur" .cast; return ;;
        --record-gif)
            _lessonloom_files_ending "$cur" .gif; return ;;
        --record-video)
            _lessonloom_files_ending "$cur" .mp4 .webm; return ;;
    esac

    # Once the runtime file is named (or --tour stands for it), the
    # presentation's own parameters follow: R, L and a number of seconds.
    local i word named=
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ $word == --tour ]] && named=1
        if _lessonloom_takes_value "$word"; then
            ((i++))
        elif [[ $word != -* ]]; then
            named=1
        fi
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -n $named ]]; then
        COMPREPLY=($(compgen -W 'R L' -- "$cur"))
    else
        _lessonloom_runtime_files "$cur"
    fi
}

_loomer()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    local commands='build unbuild convert themes play import record new list check export help'

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${COMP_WORDS[1]}
    case $prev in
        -o | --output)
            case $command in
                unbuild | import | convert) _lessonloom_files_ending "$cur" .toml ;;
                *) _lessonloom_dirs "$cur" ;;
            esac
            return ;;
        --cell-width)
            COMPREPLY=($(compgen -W '8 9' -- "$cur")); return ;;
        --scale)
            return ;;
    esac

    case $command in
        build)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-o --output --strict --help' -- "$cur"))
            else
                _lessonloom_files_ending "$cur" .toml .md .markdown
            fi ;;
        convert)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-o --output --strict --help' -- "$cur"))
            else
                _lessonloom_files_ending "$cur" .md .markdown
            fi ;;
        themes)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--help' -- "$cur"))
            else
                COMPREPLY=($(compgen -W 'classic mono bright' -- "$cur"))
            fi ;;
        unbuild)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-o --output --help' -- "$cur"))
            else
                _lessonloom_runtime_files "$cur"
            fi ;;
        play)
            # loomer's own options and every option of the player.
            if [[ $prev == --start ]]; then
                return
            elif [[ $cur == -* ]]; then
                _lessonloom
                COMPREPLY+=($(compgen -W '--watch' -- "$cur"))
            elif _lessonloom_takes_value "$prev"; then
                _lessonloom
            else
                _lessonloom_files_ending "$cur" .toml .md .markdown
            fi ;;
        list | check)
            if [[ $cur == -* ]]; then
                [[ $command == list ]] && COMPREPLY=($(compgen -W '--screens' -- "$cur"))
                COMPREPLY+=($(compgen -W '--help' -- "$cur"))
            else
                # A set by name, or a source (folders are offered once).
                _lessonloom_runtime_files "$cur"
                local f IFS=$'\n'
                for f in $(compgen -f -- "$cur"); do
                    [[ ${f,,} == *.toml || ${f,,} == *.md || ${f,,} == *.markdown ]] && COMPREPLY+=("$f")
                done
            fi ;;
        import)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-o --output --idle --waits --speed --max-wait --crop --help' -- "$cur"))
            elif [[ $prev == --waits ]]; then
                COMPREPLY=($(compgen -W 'keys any timed' -- "$cur"))
            else
                _lessonloom_files_ending "$cur" .ans .bin .xb .cast
            fi ;;
        record)
            if [[ $prev == --waits ]]; then
                COMPREPLY=($(compgen -W 'keys any timed' -- "$cur"))
            elif [[ $prev == -o || $prev == --output ]]; then
                _lessonloom_files_ending "$cur" .toml
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-o --output --idle --waits --speed --max-wait --keys --keys-file --virtual-time --help --' -- "$cur"))
            else
                COMPREPLY=($(compgen -c -- "$cur"))
            fi ;;
        new)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '--help' -- "$cur"))
            else
                _lessonloom_dirs "$cur"
            fi ;;
        export)
            if ((COMP_CWORD == 2)); then
                COMPREPLY=($(compgen -W 'png html video --help' -- "$cur"))
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W '-o --output --cell-width --scale --mono --repeat --no-logo --advance --player --page --help' -- "$cur"))
            else
                _lessonloom_runtime_files "$cur"
            fi ;;
    esac
}

complete -F _lessonloom lessonloom
complete -F _loomer loomer
