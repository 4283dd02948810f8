-- Drives zarvex --lsp through Neovim's own client, as a user would: opens
-- the program, waits for the diagnostics, hovers on a word and goes to a
-- definition; writes what it saw to the file in ZARVEX_OUT.
local out = assert(io.open(os.getenv('ZARVEX_OUT'), 'w'))
local function say(...)
  out:write(table.concat({...}, ' '), '\n')
  out:flush()
end

local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('ZARVEX_FILE')))
  local id = vim.lsp.start_client({
    name = 'zarvex',
    cmd = { os.getenv('ZARVEX_BINARY'), '--lsp' },
    root_dir = vim.fn.fnamemodify(os.getenv('ZARVEX_FILE'), ':h'),
  })
  assert(id, 'the client did not start')
  vim.lsp.buf_attach_client(0, id)

  -- The typo is underlined.
  vim.wait(10000, function() return #vim.diagnostic.get(0) > 0 end, 20)
  for _, d in ipairs(vim.diagnostic.get(0)) do
    say('diagnostic', d.lnum, d.col, d.end_lnum, d.end_col, d.severity, d.message)
  end

  -- Hover on "dup" (line 1) opens a window with its effect.
  local function find(pattern)
    local lines = vim.api.nvim_buf_get_lines(0, 0, -1, false)
    for n, line in ipairs(lines) do
      local col = line:find(pattern, 1, true)
      if col then return n, col - 1 end
    end
  end
  local line, col = find('dup')
  vim.api.nvim_win_set_cursor(0, { line, col })
  vim.lsp.buf.hover()
  local shown
  vim.wait(10000, function()
    for _, win in ipairs(vim.api.nvim_list_wins()) do
      if vim.api.nvim_win_get_config(win).relative ~= '' then
        shown = table.concat(vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(win), 0, -1, false), '\n')
        return true
      end
    end
    return false
  end, 20)
  say('hover', vim.inspect(shown or ''))
  for _, win in ipairs(vim.api.nvim_list_wins()) do
    if vim.api.nvim_win_get_config(win).relative ~= '' then vim.api.nvim_win_close(win, true) end
  end

  -- Definition of "sq" where it is called (line 2) lands on its def.
  line, col = find('3 sq')
  vim.api.nvim_win_set_cursor(0, { line, col + 2 })
  vim.lsp.buf.definition()
  vim.wait(10000, function() return vim.api.nvim_win_get_cursor(0)[1] ~= line end, 20)
  local at = vim.api.nvim_win_get_cursor(0)
  say('definition', at[1], at[2])

  vim.lsp.stop_client(id)
  vim.wait(5000, function() return vim.lsp.get_client_by_id(id) == nil end, 20)
end)
if not ok then say('error', tostring(err)) end
out:close()
vim.cmd('qa!')
