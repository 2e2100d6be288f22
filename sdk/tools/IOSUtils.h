#pragma once
// The iPhone helper: no fields and no operations.

class IOSUtils {};
