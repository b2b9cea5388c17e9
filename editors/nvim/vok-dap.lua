-- nvim-dap for vok --dap, the 68HC05 EVM debug adapter. Written from nvim-dap's
-- documented fields (:help dap-adapter, :help dap-configuration); nvim-dap itself
-- is not installed where vok is tested. Put it in your init.lua (or require it):
--   require('vok-dap')   -- with this file on the runtimepath's lua/ folder
local dap = require('dap')

dap.adapters.vok = {
  type = 'executable',
  command = 'vok',          -- or the full path of vok
  args = { '--dap' },
}

local configurations = {
  {
    type = 'vok',
    request = 'launch',
    name = 'vok: launch on evmsim (./evm)',
    port = '${workspaceFolder}/evm',
    program = '${workspaceFolder}/t.mot',
    stopOnEntry = true,
  },
  {
    type = 'vok',
    request = 'launch',
    name = 'vok: launch on the EVM',
    port = '/dev/ttyUSB0',
    program = function()
      return vim.fn.input('S-record file: ', vim.fn.getcwd() .. '/', 'file')
    end,
    stopOnEntry = true,
  },
  {
    type = 'vok',
    request = 'attach',
    name = 'vok: attach to the EVM',
    port = '/dev/ttyUSB0',
    program = '${workspaceFolder}/t.mot',
  },
}

-- Assembler sources open as filetype asm.
dap.configurations.asm = configurations

return configurations
