;;; vok-dap.el --- dap-mode for vok --dap, the 68HC05 EVM debug adapter -*- lexical-binding: t -*-

;; Load it after dap-mode (Debian: elpa-dap-mode), then M-x dap-debug and pick a
;; "vok" template, or call dap-debug with a configuration of type "vok":
;;   (add-to-list 'load-path "/path/to/vok/editors/emacs")
;;   (require 'vok-dap)

;;; Code:

(require 'dap-mode)

(defcustom vok-dap-program "vok"
  "The vok program that runs as the debug adapter (vok --dap)."
  :type 'string
  :group 'dap-mode)

(defun vok-dap--populate (conf)
  "Fill CONF, a vok configuration, with the adapter's command line."
  (dap--put-if-absent conf :dap-server-path (list vok-dap-program "--dap"))
  (dap--put-if-absent conf :port "./evm")
  conf)

(dap-register-debug-provider "vok" #'vok-dap--populate)

(dap-register-debug-template
 "vok: launch t.mot on evmsim (./evm)"
 (list :type "vok" :request "launch" :name "vok: t.mot on evmsim"
       :port "./evm" :program "./t.mot" :stopOnEntry t))

(dap-register-debug-template
 "vok: attach to the EVM"
 (list :type "vok" :request "attach" :name "vok: attach"
       :port "/dev/ttyUSB0" :program "./t.mot"))

(provide 'vok-dap)
;;; vok-dap.el ends here
