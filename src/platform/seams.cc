#include "platform/seams.h"

Seams& seams() {
  static Seams current;
  return current;
}
