#pragma once

// The signed-in account of the tests: "Alice", with a scrambled password and
// key of her own, on srv.example.com (legacy server 10.1.2.3), port option
// "--port=6000", and the account type asked for.
enum class TestAccount { Standard, Dedup, NewDatabase };

void setUpTestAccount(TestAccount account = TestAccount::Standard);
