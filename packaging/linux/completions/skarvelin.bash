# bash completion for skarvelin
_skarvelin() {
    local cur prev words cword
    _init_completion -n = || return

    local commands="analyze clean batch edit ui"
    local keys="author creator_tool producer last_modified_by company manager copyright title subject description keywords"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            analyze | clean | batch | edit | ui) command="${words[i]}"; break ;;
        esac
    done

    case "$prev" in
        -o | --output | --report)
            _filedir
            return ;;
        --out)
            _filedir -d
            return ;;
        --remove)
            COMPREPLY=($(compgen -W "$keys" -- "$cur"))
            return ;;
        --set)
            compopt -o nospace
            COMPREPLY=($(compgen -S = -W "$keys" -- "$cur"))
            return ;;
    esac

    if [[ -z "$command" ]]; then
        if [[ "$cur" == -* ]]; then
            COMPREPLY=($(compgen -W "-h --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            _filedir
        fi
        return
    fi

    local options
    case "$command" in
        analyze) options="-h --help --json" ;;
        clean) options="-h --help -o --output --report" ;;
        batch) options="-h --help --out --report" ;;
        edit) options="-h --help --set --remove -o --output" ;;
        ui) options="-h --help" ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ "$command" == batch ]]; then
        _filedir -d
    else
        _filedir '@(jpg|jpeg|png|webp|gif|tif|tiff|heic|heif|avif|svg|pdf|docx|docm|dotx|dotm|xlsx|xlsm|xltx|xltm|pptx|pptm|ppsx|ppsm|potx|potm|odt|ott|ods|ots|odp|otp|odg|otg|epub|mp4|m4v|mov|qt|m4a|3gp|3g2|mp3|flac|ogg|oga|opus|wav|aiff|aif|aifc)'
    fi
} && complete -F _skarvelin skarvelin
