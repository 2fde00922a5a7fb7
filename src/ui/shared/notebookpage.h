#pragma once

// The pages of the main window's notebook, in their tab order.
enum class Page { Identification, Details, Results };

inline constexpr int PageCount = 3;
