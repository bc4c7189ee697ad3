" Vim syntax file
" Language:     Quillkit macro text (a WordPerfect 5.x macro written as text)
" Maintainer:   The Quillkit Project
"
" The text tarvessa writes of a macro, in code page 437 (which Vim reads as latin1) or
" in UTF-8 (tarvessa /u): the lines "File" and "Description", then the body. In the
" body characters stand for themselves, keys and commands are names in braces ({Home},
" {ASSIGN}, {VAR 5}, {ALT A}), a tilde ends an argument, a comment runs from {;} to its
" tilde, {(*} ... {*)} and {/*} ... {*/} drop the text between them (not the names),
" {\\class,value} and {\n} are words and characters by number, and a typed space is the
" dot: the byte 0xFA of code page 437, "ú" when the file is read as latin1, "·" in UTF-8.
"
" The names are those of the shipped name table, in any letter case; the build writes
" them into the lists below. A brace text that names nothing is marked as an error:
" tarvessa warns about it and keeps it as text. So is a name inside a comment (the
" comment's tilde is missing, most likely) and a tab before a line end.
"
" Setting: g:quillkit_typed_space (or b:quillkit_typed_space) is the character that
" stands for a typed space, for a text written with tarvessa /s<char>.

if exists('b:current_syntax')
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

" Names of the name table (the build writes these lists from the table: do not edit)
let s:commands = [
      \ ';', 'ASSIGN', 'BELL', 'BREAK', 'CALL', 'CANCEL OFF', 'CANCEL ON', 'CASE',
      \ 'CASE CALL', 'CHAIN', 'CHAR', 'DISPLAY OFF', 'DISPLAY ON', 'ELSE', 'END FOR',
      \ 'END IF', 'END WHILE', 'FOR', 'FOR EACH', 'GO', 'IF', 'IF EXISTS', 'INPUT',
      \ 'INVALID', 'KTON', 'LABEL', 'LEN', 'LOOK', 'Macro Commands', 'MENU OFF',
      \ 'MENU ON', 'MID', 'NEST', 'NEXT', 'NTOK', 'ON CANCEL', 'ON ERROR', 'ON NOT FOUND',
      \ 'ORIGINAL KEY', 'OTHERWISE', 'PAUSE', 'PAUSE KEY', 'PROMPT', 'QUIT', 'RESTART',
      \ 'RETURN', 'RETURN CANCEL', 'RETURN ERROR', 'RETURN NOT FND', 'SHELL ASSIGN',
      \ 'SHELL MACRO', 'SHELL VARIABLE', 'SPEED', 'STATE', 'STATUS PROMPT', 'STEP OFF',
      \ 'STEP ON', 'SYSTEM', 'TEXT', 'UNKNOWN', 'VARIABLE', 'WAIT', 'WHILE', '~',
      \ ]
let s:keys = [
      \ ' ', '-', 'Alt F11', 'ALT F12', 'Alt Home', 'Backspace', 'Block', 'Block Append',
      \ 'Block Copy', 'Block Move', 'Bold', 'Cancel', 'Center', 'Columns/Tables',
      \ 'Compose', 'Ctrl F11', 'Ctrl F12', 'Date/Outline', 'Del', 'Del to EOL',
      \ 'Del to EOP', 'Del Word', 'Del Word (Row)', 'Down', 'End', 'End Field', 'Enter',
      \ 'Esc', 'Exit', 'F11', 'F12', 'Flush Right', 'Font', 'Footnote', 'Format', 'Goto',
      \ 'Graphics', 'Help', 'Home', 'Home-Home-Left', 'HPg', 'Indent', 'Item Down',
      \ 'Item Left', 'Item Right', 'Item Up', 'Keyboard', 'L/R Indent', 'Left',
      \ 'Left Mar Rel', 'List', 'Macro', 'Macro Define', 'Mark Text', 'Menu Bar',
      \ 'Merge Codes', 'Merge/Sort', 'MOUSE L BUTTON', 'MOUSE M BUTTON', 'MOUSE MOTION',
      \ 'MOUSE R BUTTON', 'Move', 'Page Down', 'Page Up', 'Para Down', 'Para Up', 'Print',
      \ 'Replace', 'Retrieve', 'Reveal Codes', 'Right', 'Save', 'Screen', 'Screen Down',
      \ 'Screen Up', 'Search', 'Search Left', 'Setup', 'Shell', 'Shft F11', 'Shft F12',
      \ 'SHy', 'Spell', 'Style', 'Switch', 'Tab', 'Tab Align', 'Text In/Out', 'Thesaurus',
      \ 'Typeover', 'Underline', 'Up', 'Word Left', 'Word Right', '^A', '^B', '^C', '^D',
      \ '^E', '^F', '^G', '^M', '^N', '^O', '^P', '^Q', '^R', '^S', '^T', '^U', '^V',
      \ '^\', '^]', '^_',
      \ ]
let s:variables = [
      \ 'VAR ',
      \ ]
let s:numbered_keys = [
      \ 'KEY MACRO ',
      \ ]
let s:lettered_keys = [
      \ ' ', '-', 'ALT ',
      \ ]
" End of the names

syn case match
syn sync fromstart

" A brace text of at most 16 characters: a name when one of the names below matches
" it (a later definition wins where two start together), otherwise plain text.
syn match quillkitUnknown /{[^{}]\{,16}}/

function! s:Alternatives(names) abort
  return '\%(' . join(map(copy(a:names), {_, name -> escape(name, '\/')}), '\|') . '\)'
endfunction

" A number 0..255 of at most three digits after VAR or KEY MACRO; one character after
" ALT (not a blank or hyphen: the name is cut from its suffix at the last one).
let s:number = '\%(25[0-5]\|2[0-4]\d\|[01]\=\d\=\d\)\='
let s:character = '[^{} -]\='
for [s:group, s:names, s:suffix] in [
      \ ['quillkitVariable', s:variables, s:number],
      \ ['quillkitParamKey', s:numbered_keys, s:number],
      \ ['quillkitParamKey', s:lettered_keys, s:character],
      \ ['quillkitCommand', s:commands, ''],
      \ ['quillkitKey', s:keys, ''],
      \ ]
  if !empty(s:names)
    let s:pattern = '/\c{\V' . s:Alternatives(s:names) . '\m' . s:suffix . '}/'
    execute 'syn match' s:group s:pattern
    execute 'syn match quillkitCodeInComment contained' s:pattern
  endif
endfor

" Words and characters by number, read before any name: {\\class,value} with both
" numbers below 255, and {\n} with n up to 255 (trailing blanks allowed).
let s:short = '{\%([^{}]\{,16}}\)\@='
let s:byte = '0*\%(25[0-4]\|2[0-4]\d\|1\d\d\|[1-9]\=\d\) *'
execute 'syn match quillkitNumericWord /' . s:short . '\\\\' . s:byte . ',' . s:byte . '}/'
execute 'syn match quillkitCharCode /' . s:short . '\\0*\%(25[0-5]\|2[0-4]\d\|1\d\d\|[1-9]\=\d\) *}/'

" Block comments: the text between the markers is dropped, names in it still count.
syn cluster quillkitCode contains=quillkitUnknown,quillkitVariable,quillkitParamKey,quillkitCommand,quillkitKey,quillkitNumericWord,quillkitCharCode
syn match quillkitBlockCommentMark +{\%((\*\|\*)\|/\*\|\*/\)}+
syn region quillkitBlockComment matchgroup=quillkitBlockCommentMark start=/{(\*}/ end=/{\*)}/
      \ contains=@quillkitCode,quillkitBlockCommentMark
syn region quillkitBlockComment matchgroup=quillkitBlockCommentMark start=+{/\*}+ end=+{\*/}+
      \ contains=@quillkitCode,quillkitBlockCommentMark

" The tilde that ends an argument, and the typed space.
syn match quillkitTilde /\~/
let s:space = get(b:, 'quillkit_typed_space', get(g:, 'quillkit_typed_space', ''))
if s:space ==# ''
  let s:encoding = &fileencoding !=# '' ? &fileencoding : &encoding
  let s:space = s:encoding =~? '^\%(latin1\|iso-\=8859-1\|\%(8bit-\)\=cp1252\)$' ? "\u00fa" : "\u00b7"
endif
if s:space !=# ' '
  execute 'syn match quillkitTypedSpace /\V' . escape(s:space, '\/') . '/'
endif

" A tab before a line end (blanks there are layout and dropped; the tab is not).
syn match quillkitTrailingTab /\t\+\ze *$/

" A comment runs from {;} to the next tilde in its text; a name in it is still read
" as code, and tarvessa warns about it.
syn region quillkitComment matchgroup=quillkitCommentMark start=/{;}/ end=/\~/
      \ contains=quillkitCodeInComment,quillkitNumericWord,quillkitCharCode,quillkitBlockComment,quillkitTypedSpace,quillkitTrailingTab

" The header: the macro's file name and its description.
syn match quillkitHeader /\%<3l^\%(File\|Description\) .*/ contains=quillkitHeaderLabel
syn match quillkitHeaderLabel /^\%(File\|Description\) \+/ contained

hi def link quillkitHeaderLabel      PreProc
hi def link quillkitHeader           String
hi def link quillkitCommand          Statement
hi def link quillkitKey              Type
hi def link quillkitParamKey         Type
hi def link quillkitVariable         Identifier
hi def link quillkitTilde            Delimiter
hi def link quillkitComment          Comment
hi def link quillkitCommentMark      SpecialComment
hi def link quillkitCodeInComment    Error
hi def link quillkitBlockComment     Comment
hi def link quillkitBlockCommentMark SpecialComment
hi def link quillkitNumericWord      Number
hi def link quillkitCharCode         SpecialChar
hi def link quillkitTypedSpace       NonText
hi def link quillkitTrailingTab      Error
hi def link quillkitUnknown          Error

let b:current_syntax = 'quillkit'
let &cpo = s:cpo_save
unlet s:cpo_save
