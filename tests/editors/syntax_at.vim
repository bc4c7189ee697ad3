" Writes the syntax group at chosen places of the current buffer, one a line, into the
" file g:out; its first line is the buffer's file type. Each line of the file g:cases is
" a case: an offset in characters, a blank, and a text to look for; the first line of the
" buffer that holds the text is used, and the place is the offset from the text's start.
let s:out = ['filetype=' . &filetype]
for s:case in readfile(g:cases)
  let [s:offset, s:needle] = matchlist(s:case, '^\(\d\+\) \(.*\)$')[1:2]
  let s:group = 'not found'
  for s:line in range(1, line('$'))
    let s:text = getline(s:line)
    let s:at = stridx(s:text, s:needle)
    if s:at >= 0
      let s:column = byteidx(s:text, charidx(s:text, s:at) + str2nr(s:offset)) + 1
      let s:group = synIDattr(synID(s:line, s:column, 1), 'name')
      break
    endif
  endfor
  call add(s:out, s:group)
endfor
call writefile(s:out, g:out)
qall!
