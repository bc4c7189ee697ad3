" Quillkit macro texts: by name (MACRO.WPM.txt, and the texts of the other products'
" macros: .PLM, .DRM, .EDM, .SHM, .LPM; any letter case) or by the first line that
" tarvessa writes, "File" padded with blanks to 15 characters and the macro's name.
autocmd BufNewFile,BufRead *.[Ww][Pp][Mm].[Tt][Xx][Tt],*.[Pp][Ll][Mm].[Tt][Xx][Tt],*.[Dd][Rr][Mm].[Tt][Xx][Tt]
      \ set filetype=quillkit
autocmd BufNewFile,BufRead *.[Ee][Dd][Mm].[Tt][Xx][Tt],*.[Ss][Hh][Mm].[Tt][Xx][Tt],*.[Ll][Pp][Mm].[Tt][Xx][Tt]
      \ set filetype=quillkit
autocmd BufRead * if (&filetype ==# '' || &filetype ==# 'text') && getline(1) =~# '^File \{11}\S'
      \ | set filetype=quillkit | endif
