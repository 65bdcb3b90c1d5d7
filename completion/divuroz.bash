# SPDX-FileCopyrightText: 2026-2027 The divuroz authors
# SPDX-License-Identifier: MIT
# bash completion for divuroz(8), for bash 3.2 and later. It needs nothing
# but bash itself (no bash-completion package); how to load it: the manual
# page, under Shell completion.
#
# It offers, at each position, only the word that belongs there: the four
# commands, the interface names of `show` and `set`, the fixed words of `set`
# and 25, and file names after `private-key`. Interface names come from the
# sockets in /var/run/wireguard as the tool finds them: an entry that is a
# socket itself (a link to one never counts), named less its last extension.
# Apart from the key file's name nothing is read beyond that directory, and
# no program is run: everything here is a bash builtin.
#
# Every match is handed back quoted for the shell and ready to insert, with
# the space after it, so the completion is registered with -o nospace: a
# directory after `private-key` gets its slash and no space. Matches are
# quoted here, not by readline (-o filenames), because readline would append
# a slash to any match that names a directory in the current one.
#
# shellcheck shell=bash

# Sets the caller's `words` and `cword` from COMP_WORDS and COMP_CWORD:
# the shell words up to the current one. bash 4 and later split COMP_WORDS
# at the characters of COMP_WORDBREAKS too (the ":" of an endpoint, the "="
# of a key), so the pieces that COMP_LINE shows with no white space between
# them are joined again; bash 3.2 splits at white space only.
_divuroz_split_words() {
    local line=${COMP_LINE-} trimmed piece i=0 n=-1 apart usable=0
    [ -n "${COMP_LINE+set}" ] && usable=1
    words=()
    while [ "$i" -le "$COMP_CWORD" ]; do
        piece=${COMP_WORDS[i]-}
        apart=1
        if [ "$usable" = 1 ]; then
            if [ "$i" = 0 ]; then
                # Anything before the command name (assignments) is skipped.
                trimmed=${line#*"$piece"}
                [ "$trimmed" != "$line" ] || [ -z "$piece" ] || usable=0
                line=$trimmed
            else
                trimmed=${line#"${line%%[![:space:]]*}"}
                [ "$trimmed" != "$line" ] || apart=0
                if [ "${trimmed:0:${#piece}}" = "$piece" ]; then
                    line=${trimmed:${#piece}}
                else
                    usable=0
                    apart=1
                fi
            fi
        fi
        if [ "$apart" = 1 ]; then
            n=$((n + 1))
            words[n]=$piece
        else
            words[n]=${words[n]}$piece
        fi
        i=$((i + 1))
    done
    cword=$n
}

# Reads the word being completed, $1, as the shell will: sets the caller's
# `raw` to its text without quoting, `quote` to the quote that is still open
# at its end (' or ", else empty), and, for the part of it that readline
# keeps and the match replaces, `rawhead` (the raw text of the kept part)
# and `keep` (text that each match must begin with again). Readline replaces
# the text after an open quote, else after the last unquoted character of
# COMP_WORDBREAKS. Fails for a word whose text only an expansion would tell
# ($, a backquote, ~user).
_divuroz_read_word() {
    local word=$1 i=0 c state='' atquote='' breaks
    # bash's own default where COMP_WORDBREAKS is unset.
    breaks=$' \t\n"\'><=;|&(:'
    [ -z "${COMP_WORDBREAKS+set}" ] || breaks=$COMP_WORDBREAKS
    raw='' rawhead='' keep='' quote=''
    case $word in
        \~ | \~/*)
            raw=${HOME-}
            rawhead=$raw
            keep='~'
            i=1
            ;;
        \~*) return 1 ;;
    esac
    while [ "$i" -lt "${#word}" ]; do
        c=${word:i:1}
        i=$((i + 1))
        case $state in
            "'")
                if [ "$c" = "'" ]; then state=''; else raw=$raw$c; fi
                ;;
            '"')
                case $c in
                    '"') state='' ;;
                    '$' | '`') return 1 ;;
                    \\)
                        case ${word:i:1} in
                            '$' | '`' | '"' | \\) raw=$raw${word:i:1}; i=$((i + 1)) ;;
                            $'\n') i=$((i + 1)) ;;
                            *) raw=$raw$c ;;
                        esac
                        ;;
                    *) raw=$raw$c ;;
                esac
                ;;
            *)
                case $c in
                    "'" | '"')
                        state=$c
                        atquote=$raw
                        ;;
                    '$' | '`') return 1 ;;
                    \\)
                        # A backslash at the end quotes nothing yet.
                        raw=$raw${word:i:1}
                        i=$((i + 1))
                        ;;
                    *)
                        raw=$raw$c
                        case $breaks in
                            *"$c"*)
                                rawhead=$raw
                                keep=''
                                ;;
                        esac
                        ;;
                esac
                ;;
        esac
    done
    if [ -n "$state" ]; then
        quote=$state
        rawhead=$atquote
        keep=''
    fi
    return 0
}

# Offers $1, a whole argument in its raw form, when it begins with the word
# being completed: quoted for the shell, as the part that replaces readline's
# word, followed by $2 (a space after a finished argument). Inside an open
# quote the match is quoted for that quote and ends there: readline closes
# the quote itself.
_divuroz_offer() {
    local name=$1 suffix=$2 rest quoted='' c prev i=0
    [ "${name:0:${#raw}}" = "$raw" ] || return 0
    rest=${name:${#rawhead}}
    case $quote in
        "'")
            while [ "$i" -lt "${#rest}" ]; do
                c=${rest:i:1}
                i=$((i + 1))
                if [ "$c" = "'" ]; then quoted="$quoted'\\''"; else quoted=$quoted$c; fi
            done
            suffix=''
            ;;
        '"')
            while [ "$i" -lt "${#rest}" ]; do
                c=${rest:i:1}
                i=$((i + 1))
                case $c in
                    '$' | '`' | '"' | \\) quoted=$quoted\\$c ;;
                    # History expansion would see it, and a backslash before
                    # it would stay in the word.
                    '!') return 0 ;;
                    *) quoted=$quoted$c ;;
                esac
            done
            suffix=''
            ;;
        *)
            [ -z "$rest" ] || printf -v quoted '%q' "$rest"
            # bash 3.2's %q leaves a tilde bare where the shell would expand
            # it: at the start of a word, and after "=" or ":". Later
            # versions quote it there; this does for every version.
            case $quoted in
                *'~'*)
                    rest=$quoted quoted='' prev='' i=0
                    while [ "$i" -lt "${#rest}" ]; do
                        c=${rest:i:1}
                        i=$((i + 1))
                        if [ "$c" = \\ ]; then
                            c=$c${rest:i:1}
                            i=$((i + 1))
                        elif [ "$c" = '~' ]; then
                            case $prev in '' | = | :) c='\~' ;; esac
                        fi
                        quoted=$quoted$c
                        prev=$c
                    done
                    ;;
            esac
            ;;
    esac
    COMPREPLY[${#COMPREPLY[@]}]=$keep$quoted$suffix
}

# Sets the caller's `found` to the paths that begin with $1, dot-names
# included when $2 is 1, whatever the user's globbing options are; an empty
# list when there are none or the directory cannot be read.
_divuroz_glob() {
    local nullglob=-u dotglob=-u failglob=-u noglob='' ignored='' ignore=''
    shopt -q nullglob && nullglob=-s
    shopt -q dotglob && dotglob=-s
    shopt -q failglob && failglob=-s
    case $- in *f*) noglob=1 ;; esac
    if [ -n "${GLOBIGNORE+set}" ]; then
        ignored=1
        ignore=$GLOBIGNORE
        unset GLOBIGNORE
    fi
    shopt -s nullglob
    shopt -u failglob
    if [ "$2" = 1 ]; then shopt -s dotglob; else shopt -u dotglob; fi
    set +f
    found=("$1"*)
    [ -z "$noglob" ] || set -f
    # Setting GLOBIGNORE turns dotglob on, so dotglob is put back after it.
    [ -z "$ignored" ] || GLOBIGNORE=$ignore
    shopt "$nullglob" nullglob
    shopt "$dotglob" dotglob
    shopt "$failglob" failglob
}

# Offers the interface names that the tool's lookup finds: each entry of the
# socket directory that is a socket itself, less its last extension (wg0.sock
# and wg0 both serve wg0), once each; an entry that leaves no name (.sock) is
# left out.
_divuroz_interfaces() {
    local found entry name seen=/
    _divuroz_glob /var/run/wireguard/ 1
    for entry in ${found[@]+"${found[@]}"}; do
        # -L first: the type of a link's target is never looked at.
        if [ -L "$entry" ] || [ ! -S "$entry" ]; then continue; fi
        name=${entry##*/}
        name=${name%.*}
        [ -n "$name" ] || continue
        # No name holds a slash, so slashes delimit the names seen.
        case $seen in *"/$name/"*) continue ;; esac
        seen=$seen$name/
        _divuroz_offer "$name" ' '
    done
}

# Offers the files and directories whose paths begin with the word being
# completed, dot-names only when its last part begins with a dot.
_divuroz_files() {
    local found path dots=0
    case ${raw##*/} in .*) dots=1 ;; esac
    _divuroz_glob "$raw" "$dots"
    for path in ${found[@]+"${found[@]}"}; do
        case ${path##*/} in . | ..) continue ;; esac
        if [ -d "$path" ]; then
            _divuroz_offer "$path/" ''
        else
            _divuroz_offer "$path" ' '
        fi
    done
}

_divuroz() {
    local -a words
    local cword raw rawhead keep quote word nocasematch=-u
    COMPREPLY=()
    # Names are compared byte for byte, as the tool compares them.
    shopt -q nocasematch && nocasematch=-s
    shopt -u nocasematch
    _divuroz_split_words
    if _divuroz_read_word "${words[cword]-}"; then
        case $cword in
            1)
                for word in genkey pubkey show set; do _divuroz_offer "$word" ' '; done
                ;;
            *)
                case ${words[1]-} in
                    show)
                        [ "$cword" != 2 ] || _divuroz_interfaces
                        ;;
                    set)
                        # set IFACE private-key FILE peer KEY endpoint HOST:PORT
                        #     allowed-ips NET persistent-keepalive 25
                        case $cword in
                            2) _divuroz_interfaces ;;
                            3) _divuroz_offer private-key ' ' ;;
                            4) _divuroz_files ;;
                            5) _divuroz_offer peer ' ' ;;
                            7) _divuroz_offer endpoint ' ' ;;
                            9) _divuroz_offer allowed-ips ' ' ;;
                            11) _divuroz_offer persistent-keepalive ' ' ;;
                            12) _divuroz_offer 25 ' ' ;;
                        esac
                        ;;
                esac
                ;;
        esac
    fi
    shopt "$nocasematch" nocasematch
    return 0
}

complete -o nospace -F _divuroz divuroz
