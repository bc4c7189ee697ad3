# Bash completion lines for quillkit find, index and graph. The main quillkit
# completion calls _quillkit_search for these subcommands; sourced alone, this file
# completes them by itself.
_quillkit_search() {
    local sub=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    case $prev in
        --color) COMPREPLY=($(compgen -W "auto always never" -- "$cur")); return 0 ;;
        --format)
            case $sub in
                index) COMPREPLY=($(compgen -W "jsonl csv" -- "$cur")) ;;
                graph) COMPREPLY=($(compgen -W "dot svg" -- "$cur")) ;;
            esac
            return 0 ;;
        --names|--summary|-o|--output|--root) COMPREPLY=($(compgen -f -- "$cur")); return 0 ;;
        -j|--jobs|-e|--regexp) return 0 ;;
    esac
    if [[ $cur == -* ]]; then
        local opts="--names --jobs --hidden --help"
        case $sub in
            find) opts+=" -e --regexp -F -i -l -c --color --description --body" ;;
            index) opts+=" --format -o --output --summary" ;;
            graph) opts+=" --format -o --output --root --no-clusters" ;;
        esac
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

if ! complete -p quillkit >/dev/null 2>&1; then
    _quillkit_search_only() {
        if [[ $COMP_CWORD -eq 1 ]]; then
            COMPREPLY=($(compgen -W "find index graph" -- "${COMP_WORDS[1]}"))
        else
            _quillkit_search "${COMP_WORDS[1]}"
        fi
    }
    complete -F _quillkit_search_only quillkit
fi
