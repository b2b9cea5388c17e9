// CNTL_T: sends the S-record file named by load_file_name to the EVM's "load t".
#pragma once

void download_srecords();
