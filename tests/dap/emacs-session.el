;;; emacs-session.el --- batch Emacs debugs t.asm on evmsim through dap-mode -*- lexical-binding: t -*-

;; Run by emacs.test.js: VOK is the vok program, VOK_DAP_FOLDER the folder with the
;; examples and evmsim's link ./evm. A breakpoint on line 29 (LOOP: bsr DOUBLE) is
;; reached and the register A read; the process ends with status 0 when both held.

(package-initialize)
(require 'dap-mode)
(require 'vok-dap)

(setq vok-dap-program (getenv "VOK"))
(setq dap-auto-configure-features nil)
(setq dap-breakpoints-file
      (expand-file-name ".dap-breakpoints" (getenv "VOK_DAP_FOLDER")))

(defvar vok-test-stopped nil "The session once it has stopped.")
(defvar vok-test-register nil "The value of A once read.")

(add-hook 'dap-stopped-hook (lambda (session) (setq vok-test-stopped session)))

(defun vok-test-wait (what done)
  "Wait, at most 30 s, until DONE returns non-nil; fail naming WHAT."
  (let ((deadline (+ (float-time) 30)))
    (while (and (not (funcall done)) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    (unless (funcall done)
      (message "vok-test: no %s" what)
      (kill-emacs 1))))

(let* ((folder (file-name-as-directory (getenv "VOK_DAP_FOLDER")))
       (default-directory folder))
  (find-file (expand-file-name "t.asm" folder))
  (goto-char (point-min))
  (forward-line 28)
  (dap-breakpoint-add)
  (dap-debug (list :type "vok" :request "launch" :name "vok test"
                   :port (expand-file-name "evm" folder)
                   :program (expand-file-name "t.mot" folder)
                   :stopOnEntry :json-false))
  (vok-test-wait "stopped event" (lambda () vok-test-stopped))
  (vok-test-wait "stack frame"
                 (lambda () (dap--debug-session-active-frame vok-test-stopped)))
  (let ((frame (dap--debug-session-active-frame vok-test-stopped)))
    (message "vok-test: stopped at line %s" (gethash "line" frame))
    (unless (equal (gethash "line" frame) 29) (kill-emacs 2)))
  (dap--send-message
   (dap--make-request "variables" (list :variablesReference 1))
   (dap--resp-handler
    (lambda (response)
      (dolist (variable (gethash "variables" (gethash "body" response)))
        (when (equal (gethash "name" variable) "A")
          (setq vok-test-register (gethash "value" variable))))))
   vok-test-stopped)
  (vok-test-wait "register A" (lambda () vok-test-register))
  (message "vok-test: A = %s" vok-test-register)
  (unless (equal vok-test-register "$3F (63)") (kill-emacs 3))
  (dap-disconnect vok-test-stopped)
  (kill-emacs 0))
